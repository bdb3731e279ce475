#pragma once
// The day-level filters of a recurrence rule (BYMONTH, BYMONTHDAY,
// BYYEARDAY, BYDAY without a position) tested on one local date at a time.
// libical tests them on every instant a rule steps through and, when no day
// ever passes, walks on to the year 2582: a rule every second or minute then
// never ends. Testing days first keeps that walk to the days of the window.

#include <libical/ical.h>

#include <cstdint>

// Whether the rule has any of those filters.
bool HasDayFilter(const icalrecurrencetype& rule);

// Whether they only limit days, as they do for a rule by the day or finer:
// no BYDAY with a position, no BYWEEKNO, no BYSETPOS.
bool DayFiltersArePlain(const icalrecurrencetype& rule);

// Whether the date (days since 1970-01-01) passes them.
bool DayPasses(const icalrecurrencetype& rule, std::int64_t days);

// Whether a time's hour, minute and second are in the rule's BYHOUR,
// BYMINUTE and BYSECOND lists (an absent list takes every value).
bool TimePasses(const icalrecurrencetype& rule, const icaltimetype& time);
