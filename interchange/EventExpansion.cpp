#include "interchange/EventExpansion.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "core/CivilDays.h"
#include "interchange/IcalPointers.h"
#include "interchange/LocalZone.h"
#include "interchange/RuleDays.h"

namespace {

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

// Wall-clock days of a time, ignoring its zone.
std::int64_t WallDays(const icaltimetype& time) {
    return DaysFromCivil(time.year, time.month, time.day);
}

std::int64_t WallSeconds(const icaltimetype& time) {
    return WallDays(time) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

// UNTIL as wall time of DTSTART's zone, for an iterator that runs floating.
icaltimetype WallUntil(icaltimetype until, const icaltimetype& start) {
    if (icaltime_is_null_time(until) || until.is_date) return until;
    if (start.zone != nullptr && (until.zone != nullptr || icaltime_is_utc(until))) {
        until = icaltime_convert_to_zone(until, const_cast<icaltimezone*>(start.zone));
    }
    until.zone = nullptr;
    return until;
}

// One event's walk over its rules: where to start, how far, what is left of
// the instants it may examine, and what takes each occurrence.
struct RuleWalk {
    icaltimetype start;     // DTSTART
    icaltimetype jump;      // the window's start in DTSTART's zone
    std::int64_t spanDays;  // the window's length, with a margin
    long budget;            // instants left to examine
    std::function<Place(icaltimetype)> consider;
};

// The wall dates of DTSTART's zone the walk covers: from DTSTART when the
// rule counts its occurrences (they must be counted from there), else from
// the window's start.
std::pair<std::int64_t, std::int64_t> WalkDays(const icalrecurrencetype& rule,
                                               const RuleWalk& walk) {
    std::int64_t first = WallDays(walk.start);
    const std::int64_t jumpDay = WallDays(walk.jump);
    if (rule.count == 0 && jumpDay > first) first = jumpDay;
    std::int64_t last = std::max(first, jumpDay) + walk.spanDays;
    if (!icaltime_is_null_time(rule.until)) last = std::min(last, WallDays(rule.until) + 1);
    return {first, last};
}

// libical's iterator over the whole rule, its steps counted against the
// budget. A rule by the day whose filters pass no day of the walk is not
// handed to libical at all: it would look for one up to the year 2582.
void WalkWhole(const icalrecurrencetype& rule, RuleWalk& walk) {
    if (rule.freq == ICAL_DAILY_RECURRENCE && HasDayFilter(rule) && DayFiltersArePlain(rule)) {
        const auto [first, last] = WalkDays(rule, walk);
        bool any = false;
        for (std::int64_t day = first; day <= last && !any && walk.budget > 0; ++day) {
            --walk.budget;
            any = DayPasses(rule, day);
        }
        if (!any) return;
    }
    // In wall time, floating: libical moves a time the clocks skip to the
    // hour after and then keeps that hour for the following occurrences.
    icalrecurrencetype wallRule = rule;
    wallRule.until = WallUntil(rule.until, walk.start);
    icaltimetype start = walk.start, jump = walk.jump;
    start.zone = jump.zone = nullptr;
    IcalRecurIteratorPtr iterator(icalrecur_iterator_new(wallRule, start));
    if (!iterator) return;
    // A rule with a COUNT must be walked from its start; others may jump.
    if (rule.count == 0 && icaltime_compare(jump, start) > 0) {
        icalrecur_iterator_set_start(iterator.get(), jump);
    }
    for (; walk.budget > 0; --walk.budget) {
        icaltimetype next = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(next)) return;
        next.zone = walk.start.zone;
        if (walk.consider(next) == Place::After) return;
    }
}

// A rule by the hour, minute or second, walked a day at a time: the days that
// pass its filters are found first, then libical steps through each such day
// with a copy of the rule without day filters, so that no single step of
// libical's can run on past the day.
void WalkByDays(icalrecurrencetype rule, RuleWalk& walk) {
    const auto [first, last] = WalkDays(rule, walk);
    const int count = rule.count;
    const long unit = rule.freq == ICAL_HOURLY_RECURRENCE
                          ? 3600
                          : (rule.freq == ICAL_MINUTELY_RECURRENCE ? 60 : 1);
    const std::int64_t step = unit * std::max<short>(rule.interval, 1);
    icalrecurrencetype daily = rule;
    daily.count = 0;
    daily.until = WallUntil(rule.until, walk.start);  // the copy steps in wall time
    for (short* list : {daily.by_month, daily.by_month_day, daily.by_year_day, daily.by_day}) {
        list[0] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    const std::int64_t origin = WallSeconds(walk.start);
    int produced = 0;
    for (std::int64_t day = first; day <= last && walk.budget > 0; ++day) {
        --walk.budget;
        if (!DayPasses(rule, day)) continue;
        // The day's first instant on the rule's own beat from DTSTART.
        const std::int64_t dayStart = day * 86400;
        std::int64_t at = origin;
        if (dayStart > origin) at += (dayStart - origin + step - 1) / step * step;
        if (at >= dayStart + 86400) continue;
        const icaltimetype from = FloatingAt(at);
        IcalRecurIteratorPtr iterator(icalrecur_iterator_new(daily, from));
        if (!iterator) return;
        for (; walk.budget > 0; --walk.budget) {
            icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next)) return;  // past UNTIL
            if (WallDays(next) != day) break;
            // libical gives its start first even off the time lists.
            if (at != origin && icaltime_compare(next, from) == 0 && !TimePasses(rule, next)) {
                continue;
            }
            next.zone = walk.start.zone;
            if (walk.consider(next) == Place::After) return;
            if (count != 0 && ++produced >= count) return;
        }
    }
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
                                  const std::vector<icaltimetype>& overridden, long& budget) {
    EventOccurrences result;
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start)) return result;

    std::vector<icaltimetype> excluded = overridden;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        excluded.push_back(ZonedTime(calendar, p, icalproperty_get_exdate(p), start));
    }
    const auto place = [&](icaltimetype time) {
        // No zone is a day away from another: far from the window's ends the
        // wall date decides without a conversion.
        const std::int64_t wall = WallDays(time);
        if (wall < window.first - 1) return Place::Before;
        if (wall > window.last + 1) return Place::After;
        const std::int64_t days = LocalDays(zone, time);
        return days < window.first ? Place::Before
                                   : (days > window.last ? Place::After : Place::Inside);
    };
    std::vector<icaltimetype> found;
    RuleWalk walk{start, IteratorStart(window, zone, start), window.last - window.first + 3,
                  std::min(kMaxSteps, budget), [&](icaltimetype time) {
                      const Place at = place(time);
                      if (at != Place::Inside) return at;
                      if (std::none_of(excluded.begin(), excluded.end(),
                                       [&](icaltimetype ex) { return SameInstance(ex, time); })) {
                          found.push_back(time);
                      }
                      if (found.size() > kMaxOccurrences) result.tooMany = true;
                      return result.tooMany ? Place::After : Place::Inside;
                  }};

    bool hasRule = false;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
         p != nullptr && !result.tooMany && !result.tooLong;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (rule.freq == ICAL_NO_RECURRENCE) continue;
        hasRule = true;
        const bool subDaily = rule.freq == ICAL_SECONDLY_RECURRENCE ||
                              rule.freq == ICAL_MINUTELY_RECURRENCE ||
                              rule.freq == ICAL_HOURLY_RECURRENCE;
        if (subDaily && DayFiltersArePlain(rule)) {
            WalkByDays(rule, walk);
        } else {
            WalkWhole(rule, walk);
        }
        if (walk.budget <= 0) result.tooLong = true;
    }
    budget -= std::min(kMaxSteps, budget) - std::max(walk.budget, 0L);
    if (!hasRule) walk.consider(start);  // with RDATEs only, DTSTART is the first
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
         p != nullptr && !result.tooMany;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        const icaltimetype time =
            icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (!icaltime_is_null_time(time)) walk.consider(ZonedTime(calendar, p, time, start));
    }
    // An RDATE may repeat an instance of the rule.
    std::sort(found.begin(), found.end(),
              [](icaltimetype a, icaltimetype b) { return icaltime_compare(a, b) < 0; });
    found.erase(std::unique(found.begin(), found.end(), SameInstance), found.end());
    result.starts = std::move(found);
    return result;
}
