/*
 * Turns a series into iCalendar text, and iCalendar text back into a series or into plain record
 * lines. Writing goes through SeriesRule and libical. Both readings go through the agenda's own
 * import, planned against an empty agenda, and ask it for series in one case and for none in the
 * other. The sync planner reads its own written text back this way, so a change in how either half
 * treats a series changes the hashes it compares.
 */
#include "remote/SeriesItems.h"

#include <variant>

#include "core/AgendaError.h"
#include "core/AgendaLines.h"
#include "core/StableHash.h"
#include "interchange/IcalPointers.h"
#include "interchange/IcsImport.h"
#include "interchange/LocalZone.h"
#include "interchange/SeriesEvent.h"
#include "interchange/SeriesRule.h"

namespace {

// The zone's definition under its plain name, which the start's TZID names.
icalcomponent* ZoneDefinition(const LocalZone& zone) {
    // Cloned because the zone keeps its own component, while the calendar this one is added to
    // frees what it holds.
    icalcomponent* definition = icalcomponent_new_clone(icaltimezone_get_component(zone.zone()));
    icalproperty* tzid = icalcomponent_get_first_property(definition, ICAL_TZID_PROPERTY);
    if (tzid != nullptr) icalproperty_set_tzid(tzid, zone.name().c_str());
    return definition;
}

std::optional<ImportPlan> PlanOf(std::string_view bytes, const LocalZone& zone, TDateTime today,
                                 bool makeSeries) {
    ImportSettings settings{&zone, today};
    settings.makeSeries = makeSeries;
    const AgendaList none;
    try {
        return PlanImport(bytes, "item", none, settings);
    } catch (const AgendaError&) {
        // An AgendaError from the import becomes no plan, so one bad item does not stop the whole
        // step.
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> SeriesItemText(const Series& series, const std::string& uid,
                                          const LocalZone& zone, int thisYear) {
    auto made = SeriesRule::Make(series, thisYear);
    const SeriesRule* rule = std::get_if<SeriesRule>(&made);
    if (rule == nullptr) return std::nullopt;
    // Stamped with a fixed instant: an item changes only when its series does.
    const icaltimetype stamp = icaltime_from_timet_with_zone(0, 0, icaltimezone_get_utc_timezone());
    const IcalComponentPtr calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Calepin//Calepin//FR"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    if (!zone.isUtc()) icalcomponent_add_component(calendar.get(), ZoneDefinition(zone));
    icalcomponent_add_component(calendar.get(),
                                SeriesEvent(series, *rule, uid, zone, stamp, thisYear));
    const IcalStringPtr text(icalcomponent_as_ical_string_r(calendar.get()));
    if (!text) return std::nullopt;
    return std::string(text.get());
}

std::optional<SeriesReading> ReadSeriesItem(std::string_view bytes, const LocalZone& zone,
                                            TDateTime today) {
    std::optional<ImportPlan> plan = PlanOf(bytes, zone, today, true);
    // An item holding two series is refused like one holding none, since one index entry stands
    // for one series.
    if (!plan || plan->series.size() != 1) return std::nullopt;
    SeriesReading reading{std::move(plan->series.front().series), PlannedLines(*plan), 0};
    std::string said = ComposeSeriesLine(reading.series);
    // The changed occurrences count in the hash, so editing a single one on the server marks the
    // item as changed even when the series line stays equal.
    for (const std::string& line : reading.records) said += "\n" + line;
    reading.hash = StableHash(said);
    return reading;
}

std::vector<std::string> ShownLines(std::string_view bytes, const LocalZone& zone,
                                    TDateTime today) {
    std::optional<ImportPlan> plan = PlanOf(bytes, zone, today, false);
    if (!plan) return {};
    return PlannedLines(*plan);
}
