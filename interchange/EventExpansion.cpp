#include "interchange/EventExpansion.h"

#include <algorithm>

#include "core/CivilDays.h"
#include "interchange/IcalPointers.h"

namespace {

// Iterations of one rule before it is given up: enough for a rule every
// minute from a few years before the window.
constexpr long kMaxSteps = 5'000'000;

enum class Place { Before, Inside, After };

// The window's first day in the zone of `start`, a day early so that no
// zone's offset can skip an occurrence; the iterator then starts there.
icaltimetype IteratorStart(const DateWindow& window, const LocalZone& zone, icaltimetype start) {
    const CivilDate first = CivilFromDays(window.first - 1);
    icaltimetype at = icaltime_null_time();
    at.year = static_cast<int>(first.year);
    at.month = first.month;
    at.day = first.day;
    if (start.is_date) {
        at.is_date = 1;
        return at;
    }
    if (start.zone == nullptr && !icaltime_is_utc(start)) return at;  // floating
    at.zone = zone.zone();
    return icaltime_convert_to_zone(at, const_cast<icaltimezone*>(start.zone));
}

}  // namespace

bool IsRecurring(icalcomponent* event) {
    return icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) != nullptr ||
           icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr;
}

std::int64_t LocalDays(const LocalZone& zone, icaltimetype time) {
    const icaltimetype local = zone.toLocal(time);
    return DaysFromCivil(local.year, local.month, local.day);
}

icaltimetype ZonedTime(icalcomponent* calendar, icalproperty* property, icaltimetype value,
                       icaltimetype fallback) {
    if (value.is_date || icaltime_is_utc(value)) return value;
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (tzid == nullptr) {  // read in the zone of DTSTART, floating or not
        value.zone = fallback.zone;
        return value;
    }
    const char* name = icalparameter_get_tzid(tzid);
    icaltimezone* found = icalcomponent_get_timezone(calendar, name);
    if (found == nullptr) found = icaltimezone_get_builtin_timezone_from_tzid(name);
    if (found == nullptr) found = icaltimezone_get_builtin_timezone(name);
    value.zone = found;
    return value;
}

bool SameInstance(icaltimetype a, icaltimetype b) {
    if (a.is_date || b.is_date) {
        return a.year == b.year && a.month == b.month && a.day == b.day;
    }
    return icaltime_compare(a, b) == 0;
}

EventOccurrences ExpandRecurrence(icalcomponent* calendar, icalcomponent* event,
                                  const DateWindow& window, const LocalZone& zone,
                                  const std::vector<icaltimetype>& overridden) {
    EventOccurrences result;
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start)) return result;

    std::vector<icaltimetype> excluded = overridden;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        excluded.push_back(ZonedTime(calendar, p, icalproperty_get_exdate(p), start));
    }
    const auto place = [&](icaltimetype time) {
        const std::int64_t days = LocalDays(zone, time);
        return days < window.first ? Place::Before
                                   : (days > window.last ? Place::After : Place::Inside);
    };
    std::vector<icaltimetype> found;
    const auto consider = [&](icaltimetype time) {
        const Place at = place(time);
        if (at != Place::Inside) return at;
        if (std::none_of(excluded.begin(), excluded.end(),
                         [&](icaltimetype ex) { return SameInstance(ex, time); })) {
            found.push_back(time);
        }
        if (found.size() > kMaxOccurrences) result.tooMany = true;
        return result.tooMany ? Place::After : Place::Inside;
    };

    bool hasRule = false;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
         p != nullptr && !result.tooMany;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        IcalRecurIteratorPtr iterator(icalrecur_iterator_new(rule, start));
        if (!iterator) continue;
        hasRule = true;
        // A rule with a COUNT must be walked from its start; others may jump.
        const icaltimetype jump = IteratorStart(window, zone, start);
        if (rule.count == 0 && icaltime_compare(jump, start) > 0) {
            icalrecur_iterator_set_start(iterator.get(), jump);
        }
        long steps = 0;
        for (; steps < kMaxSteps; ++steps) {
            icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next)) break;
            next.zone = start.zone;
            if (consider(next) == Place::After) break;
        }
        if (steps == kMaxSteps) result.tooMany = true;
    }
    if (!hasRule) consider(start);  // with RDATEs only, DTSTART is the first
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
         p != nullptr && !result.tooMany;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        const icaltimetype time =
            icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (!icaltime_is_null_time(time)) consider(ZonedTime(calendar, p, time, start));
    }
    // An RDATE may repeat an instance of the rule.
    std::sort(found.begin(), found.end(),
              [](icaltimetype a, icaltimetype b) { return icaltime_compare(a, b) < 0; });
    found.erase(std::unique(found.begin(), found.end(), SameInstance), found.end());
    result.starts = std::move(found);
    return result;
}
