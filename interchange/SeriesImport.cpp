/*
 * Decides whether an event can be kept as one series instead of separate records. OwnSeries trusts
 * the line the export wrote only while the event still starts and repeats as that line says;
 * ReadSeries builds a series from DTSTART, RRULE and EXDATEs. SeriesOfEvent prefers the first,
 * takes the summary from the second, checks the result through SeriesRule::Make and, for a foreign
 * event, also checks its hour here. Every refusal is an empty result, and `budget` is drawn down
 * across calls.
 */
#include "interchange/SeriesImport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/AgendaRecord.h"
#include "core/CivilDays.h"
#include "core/Encoding.h"
#include "interchange/IcalPointers.h"
#include "interchange/IcsSource.h"
#include "interchange/OccurrenceLine.h"
#include "interchange/RecordPlacement.h"
#include "interchange/SeriesDescription.h"
#include "interchange/SeriesEvent.h"
#include "interchange/SeriesRule.h"

namespace {

// libical keeps the place of such a walk in the component, so this must not be called inside
// another loop over the same event's properties.
std::size_t CountOf(icalcomponent* event, icalproperty_kind kind) {
    std::size_t n = 0;
    for (icalproperty* p = icalcomponent_get_first_property(event, kind); p != nullptr;
         p = icalcomponent_get_next_property(event, kind)) {
        ++n;
    }
    return n;
}

std::string RuleText(icalrecurrencetype rule) {
    const IcalStringPtr text(icalrecurrencetype_as_string_r(&rule));
    return text ? text.get() : "";
}

TDateTime DayOf(const icaltimetype& time) {
    return BuildDate(static_cast<std::uint16_t>(time.year), static_cast<std::uint16_t>(time.month),
                     static_cast<std::uint16_t>(time.day));
}

// The local date of an EXDATE, which may be a date or carry its own zone.
TDateTime ExceptionDay(icalcomponent* calendar, icalproperty* p, icaltimetype start,
                       const LocalZone& zone) {
    const icaltimetype time = ZonedTime(calendar, p, icalproperty_get_exdate(p), start);
    // A plain date is taken as it stands, since moving it between zones could change the day. A
    // time is first brought to the local zone.
    return DayOf(time.is_date ? time : zone.toLocal(time));
}

// Keeps the order of arrival and drops duplicates, since the same day can come from the line, an
// EXDATE and the caller.
void AddDay(std::vector<TDateTime>& days, TDateTime day) {
    if (std::find(days.begin(), days.end(), day) == days.end()) days.push_back(day);
}

// The line Calepin wrote in the event, when it still says how the event repeats.
std::optional<Series> OwnSeries(icalcomponent* calendar, icalcomponent* event,
                                const LocalZone& zone, int thisYear) {
    const char* value = nullptr;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        // When the property appears more than once, the last one is used.
        if (name != nullptr && kSeriesProperty == name) value = icalproperty_get_x(p);
    }
    if (value == nullptr) return std::nullopt;
    std::optional<Series> series = ParseSeriesLine(Utf8ToCp1252(value));
    if (!series) return std::nullopt;
    const auto made = SeriesRule::Make(*series, thisYear);
    const auto* rule = std::get_if<SeriesRule>(&made);
    if (rule == nullptr) return std::nullopt;
    // The same function as the export's, so what is compared below is what would be written for
    // this line today.
    const SeriesTiming timing = TimingOf(*series, *rule, zone);
    // Compared as instants: a wall time the clocks skip is written in UTC.
    const icaltimetype start = icalcomponent_get_dtstart(event);
    // A date or a time without a zone cannot be the export's start, which is in UTC or carries a
    // TZID.
    if (start.is_date || (start.zone == nullptr && !icaltime_is_utc(start)) ||
        icaltime_compare(ReadWallTime(start).utc, zone.toUtc(timing.start)) != 0) {
        return std::nullopt;
    }
    icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    if (timing.rule) {
        // Both rules go through libical's own text, so a different order of parts in the file does
        // not make them differ.
        if (CountOf(event, ICAL_RRULE_PROPERTY) != 1 ||
            RuleText(icalproperty_get_rrule(rrule)) != RuleText(*timing.rule)) {
            return std::nullopt;
        }
    } else if (rrule != nullptr) {
        return std::nullopt;
    }
    // Occurrences another program took out since.
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const TDateTime day = ExceptionDay(calendar, p, start, zone);
        // While the flag is set, a holiday's EXDATE adds nothing the series does not already say,
        // so it is not kept as a day taken out by hand.
        if (!(series->skipHolidays && IsHoliday(day)) && (timing.rule || day != rule->firstDay()))
            AddDay(series->takenOut, day);
    }
    return series;
}

// The event read as a series of its own, from its DTSTART, RRULE and EXDATEs.
std::optional<Series> ReadSeries(icalcomponent* calendar, icalcomponent* event,
                                 const std::string& text, const LocalZone& zone, int thisYear) {
    // A series holds one rule and the days taken out of it; a second rule, added days or an
    // excluding rule have no place in it.
    if (CountOf(event, ICAL_RRULE_PROPERTY) != 1 || CountOf(event, ICAL_RDATE_PROPERTY) != 0 ||
        CountOf(event, ICAL_EXRULE_PROPERTY) != 0) {
        return std::nullopt;
    }
    const icaltimetype start = icalcomponent_get_dtstart(event);
    icalrecurrencetype rule =
        icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
    RecordSlot slot;
    if (start.is_date) {
        const icaltimetype end = icalcomponent_get_dtend(event);
        // DTEND of a dated event is the day after the last: 3 to 4 March differs by 1 and is one
        // day, 3 to 5 March by 2 and is refused.
        if (!icaltime_is_null_time(end) &&
            DaysFromCivil(end.year, end.month, end.day) -
                    DaysFromCivil(start.year, start.month, start.day) >
                1) {
            return std::nullopt;  // several days each time: not one record
        }
        slot = AllDaySlot(start.year, start.month, start.day);
    } else {
        const icaltimetype local = zone.toLocal(start);
        slot = TimedSlot(local.year, local.month, local.day, local.hour, local.minute);
        // Midnight is the day before's 24H: the rule's days would move with it.
        if (slot.hour == 24) return std::nullopt;
        // The rule names days in the event's zone. Mondays at 23:30 UTC are Tuesdays at 1:30 two
        // hours east, and BYDAY=MO would then be wrong here. A time without a zone is not moved,
        // so it is not tested.
        if (local.day != start.day && (start.zone != nullptr || icaltime_is_utc(start)))
            return std::nullopt;
    }
    // The record keeps two digits of the year, which must read back as the same year: with 2026 as
    // this year, 1970 is kept as 70 and would come back as 2070.
    if (YearNear(slot.year % 100, thisYear) != slot.year) return std::nullopt;
    // UNTIL as the last day whose occurrence comes at or before it.
    if (!icaltime_is_null_time(rule.until) && !rule.until.is_date) {
        icaltimetype until = rule.until;
        // An UNTIL without a zone is read in the start's zone.
        if (until.zone == nullptr && !icaltime_is_utc(until)) until.zone = start.zone;
        const icaltimetype local = zone.toLocal(until);
        std::int64_t day = DaysFromCivil(local.year, local.month, local.day);
        // A series at 14:30 with UNTIL at 12:00 on the 31st has 720 < 870 minutes, so the 30th is
        // its last day. Counting in days carries this over the start of a month.
        if (!start.is_date && local.hour * 60 + local.minute < slot.hour * 60 + slot.minute) --day;
        const CivilDate last = CivilFromDays(day);
        rule.until = icaltime_null_time();
        rule.until.is_date = 1;
        rule.until.year = static_cast<int>(last.year);
        rule.until.month = last.month;
        rule.until.day = last.day;
    }
    const std::optional<std::string> line = RecordLine(slot, text);
    if (!line) return std::nullopt;
    Series series;
    char firstDay[16];
    std::snprintf(firstDay, sizeof firstDay, "%02d/%02d/%02d", slot.year % 100, slot.month,
                  slot.day);
    series.firstDay = firstDay;
    // The hour and text are taken back from the composed line, so the series holds them in the
    // form a record has.
    series.hourField = std::string(HourField(*line));
    series.rule = RuleText(rule);
    series.text = std::string(ActionText(*line));
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        AddDay(series.takenOut, ExceptionDay(calendar, p, start, zone));
    }
    return series;
}

// Another zone's hour may move here when the clocks change, or fall on
// another day: every occurrence from the first to the window's end must come
// at the first one's hour, on its own day.
bool AtOneHourHere(icalcomponent* calendar, icalcomponent* event, const LocalZone& zone,
                   const DateWindow& window, long& budget) {
    const icaltimetype start = icalcomponent_get_dtstart(event);
    // A date or a time without a zone has the same hour everywhere.
    if (start.is_date || (start.zone == nullptr && !icaltime_is_utc(start))) return true;
    const icaltimetype first = zone.toLocal(start);
    // The start may lie after the window; the smaller of the two keeps the range from running
    // backwards.
    const DateWindow walked{std::min(LocalDays(zone, start), window.last), window.last};
    const EventOccurrences found = ExpandRecurrence(calendar, event, walked, zone, {}, budget);
    // An unfinished expansion proves nothing about the days not reached, so it counts as a
    // refusal.
    if (found.tooLong || found.tooMany) return false;
    return std::all_of(found.starts.begin(), found.starts.end(), [&](const icaltimetype& each) {
        const icaltimetype here = zone.toLocal(each);
        // 9:00 in New York is 15:00 in Paris for most of the year, but 14:00 for some weeks in
        // March, as the clocks change on different dates. Such an event is no series here.
        return here.day == each.day && here.hour == first.hour && here.minute == first.minute;
    });
}

}  // namespace

std::optional<ImportedSeries> SeriesOfEvent(icalcomponent* calendar, icalcomponent* event,
                                            const std::string& text, const LocalZone& zone,
                                            const DateWindow& window, int thisYear,
                                            const std::vector<TDateTime>& alsoOut, long& budget) {
    std::optional<Series> series = OwnSeries(calendar, event, zone, thisYear);
    const bool own = series.has_value();
    // Read even when the line holds, for the summary's present text. If this reading is refused,
    // the line's own text stays.
    std::optional<Series> read = ReadSeries(calendar, event, text, zone, thisYear);
    if (!own) {
        series = std::move(read);
    } else if (read && !read->text.empty()) {
        // Another program may have changed the summary and kept our line.
        series->text = std::move(read->text);
    }
    if (!series || series->text.empty()) return std::nullopt;
    for (const TDateTime day : alsoOut) AddDay(series->takenOut, day);
    // Finding a COUNT's last day takes a step per occurrence.
    icalrecurrencetype rule = icalrecurrencetype_from_string(series->rule.c_str());
    // A rule that cannot be read leaves libical's error set, and later calls could take it for
    // their own.
    icalerror_clear_errno();
    std::free(rule.rscale);  // the caller's to free; Make refuses such a rule
    if (rule.count > budget) return std::nullopt;
    // A rule with COUNT=500 costs 500 steps; one without a count still costs 1.
    budget -= std::max(rule.count, 1);
    // Made again from the final text and days, since both may have changed after OwnSeries made
    // its own.
    auto made = SeriesRule::Make(*series, thisYear);
    const auto* ready = std::get_if<SeriesRule>(&made);
    if (ready == nullptr) return std::nullopt;
    // The export's own event is spared this walk: its start has already been matched with the hour
    // here.
    if (!own && !AtOneHourHere(calendar, event, zone, window, budget)) return std::nullopt;
    return ImportedSeries{std::move(*series), DescribeSeries(*ready)};
}

// The same three fields that SeriesUid hashes; a changed rule or other days taken out still make
// it the same series.
bool SameSeries(const Series& a, const Series& b) {
    return a.firstDay == b.firstDay && a.hourField == b.hourField && a.text == b.text;
}
