#include "remote/SeriesItems.h"

#include <set>
#include <variant>

#include "core/StableHash.h"
#include "interchange/IcalPointers.h"
#include "interchange/LocalZone.h"
#include "interchange/SeriesEvent.h"
#include "interchange/SeriesRule.h"

namespace {

// The zone's definition under its plain name, which the start's TZID names.
icalcomponent* ZoneDefinition(const LocalZone& zone) {
    icalcomponent* definition = icalcomponent_new_clone(icaltimezone_get_component(zone.zone()));
    icalproperty* tzid = icalcomponent_get_first_property(definition, ICAL_TZID_PROPERTY);
    if (tzid != nullptr) icalproperty_set_tzid(tzid, zone.name().c_str());
    return definition;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SeriesItems(const std::vector<Series>& series,
                                                             const LocalZone& zone, int thisYear) {
    std::vector<std::pair<std::string, std::string>> items;
    std::set<std::string> uids;
    // Stamped with a fixed instant: an item changes only when its series does.
    icaltimetype stamp = icaltime_from_timet_with_zone(0, 0, icaltimezone_get_utc_timezone());
    for (const Series& one : series) {
        auto made = SeriesRule::Make(one, thisYear);
        const SeriesRule* rule = std::get_if<SeriesRule>(&made);
        if (rule == nullptr) continue;
        std::string uid = SeriesUid(one);
        for (int n = 2; !uids.insert(uid).second; ++n) uid = SeriesUid(one, n);
        const IcalComponentPtr calendar(icalcomponent_new_vcalendar());
        icalcomponent_add_property(calendar.get(),
                                   icalproperty_new_prodid("-//Calepin//Calepin//FR"));
        icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
        if (!zone.isUtc()) icalcomponent_add_component(calendar.get(), ZoneDefinition(zone));
        icalcomponent_add_component(calendar.get(),
                                    SeriesEvent(one, *rule, uid, zone, stamp, thisYear));
        const IcalStringPtr text(icalcomponent_as_ical_string_r(calendar.get()));
        if (!text) continue;
        items.emplace_back(kSeriesItemPrefix + StableHashHex(uid) + ".ics", text.get());
    }
    return items;
}
