/*
 * Tests one local date or time against a libical rule's lists, keeping no state and never stepping
 * the rule itself. A list ends at ICAL_RECURRENCE_ARRAY_MAX, and an absent one accepts every
 * value. DayPasses asks for every filter to hold and looks at weekdays without their positions, so
 * its answer stands for the rule's only where DayFiltersArePlain is true.
 */
#include "interchange/RuleDays.h"

#include "core/CivilDays.h"

namespace {

bool Present(const short* list) { return list[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// A negative entry counts back from `length`: -1 in a 31-day month gives 31 + 1 - 1 = 31. Lists
// that can hold negatives therefore need the length passed.
template <std::size_t N>
bool Listed(const short (&list)[N], int value, int length = 0) {
    if (!Present(list)) return true;
    for (std::size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int wanted = list[i] < 0 ? length + 1 + list[i] : list[i];
        if (wanted == value) return true;
    }
    return false;
}

int MonthLength(std::int64_t year, int month) {
    // The length is the distance between two firsts of the month, so December has to look at
    // January of the next year.
    const std::int64_t next =
        month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, month + 1, 1);
    return static_cast<int>(next - DaysFromCivil(year, month, 1));
}

}  // namespace

bool HasDayFilter(const icalrecurrencetype& rule) {
    return Present(rule.by_month) || Present(rule.by_month_day) || Present(rule.by_year_day) ||
           Present(rule.by_day);
}

bool DayFiltersArePlain(const icalrecurrencetype& rule) {
    if (Present(rule.by_week_no) || Present(rule.by_set_pos)) return false;
    for (std::size_t i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX;
         ++i) {
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return false;
    }
    return true;
}

bool DayPasses(const icalrecurrencetype& rule, std::int64_t days) {
    const CivilDate date = CivilFromDays(days);
    if (Present(rule.by_month)) {
        bool found = false;
        for (std::size_t i = 0;
             i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX && !found;
             ++i) {
            found = icalrecurrencetype_month_month(rule.by_month[i]) == date.month;
        }
        if (!found) return false;
    }
    if (!Listed(rule.by_month_day, date.day, MonthLength(date.year, date.month))) return false;
    // Year days run from 1: 1 January is 0 + 1, and -1 resolves to 365 or 366 by this year's
    // length.
    const std::int64_t january = DaysFromCivil(date.year, 1, 1);
    const int yearDay = static_cast<int>(days - january) + 1;
    const int yearLength = static_cast<int>(DaysFromCivil(date.year + 1, 1, 1) - january);
    if (!Listed(rule.by_year_day, yearDay, yearLength)) return false;
    if (Present(rule.by_day)) {
        // libical counts Sunday as 1.
        const int weekday = static_cast<int>(WeekdayFromDays(days).c_encoding()) + 1;
        bool found = false;
        for (std::size_t i = 0;
             i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX && !found; ++i) {
            // Only the weekday part is compared: a rule for the third Monday would pass on every
            // Monday.
            found = static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[i])) == weekday;
        }
        if (!found) return false;
    }
    return true;
}

bool TimePasses(const icalrecurrencetype& rule, const icaltimetype& time) {
    return Listed(rule.by_hour, time.hour) && Listed(rule.by_minute, time.minute) &&
           Listed(rule.by_second, time.second);
}
