#pragma once
// The occurrences of a recurring event within a window of local dates:
// libical iterates each RRULE; RDATEs are added, EXDATEs and the instances an
// override (RECURRENCE-ID) replaces are taken out.

#include <libical/ical.h>

#include <cstdint>
#include <vector>

#include "interchange/LocalZone.h"

// Inclusive, as day counts since 1970-01-01 of local dates.
struct DateWindow {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// Beyond this many occurrences in the window, an event is refused: a rule that
// repeats every minute must not fill the agenda (nor freeze the program).
constexpr std::size_t kMaxOccurrences = 20000;

struct EventOccurrences {
    std::vector<icaltimetype> starts;  // in the event's own zone, or dates
    bool tooMany = false;
    bool tooLong = false;  // its rules examined more instants than allowed
};

// Instants one event's rules may examine before it is given up (with
// tooLong): enough for a rule every hour from 20 years before the window; a
// step of libical's takes one or two microseconds.
constexpr long kMaxSteps = 200'000;

bool IsRecurring(icalcomponent* event);

// The local date of a time, as a day count since 1970-01-01.
std::int64_t LocalDays(const LocalZone& zone, icaltimetype time);

// A date or date-time value of `property` with the zone its TZID names (in
// the calendar's VTIMEZONEs, then libical's own), else `fallback`'s zone.
icaltimetype ZonedTime(icalcomponent* calendar, icalproperty* property, icaltimetype value,
                       icaltimetype fallback);

// Whether two starts are the same instance (a date matches any time that day).
bool SameInstance(icaltimetype a, icaltimetype b);

// `budget` is what the whole file may still examine; the event takes at most
// kMaxSteps of it.
EventOccurrences ExpandRecurrence(icalcomponent* calendar, icalcomponent* event,
                                  const DateWindow& window, const LocalZone& zone,
                                  const std::vector<icaltimetype>& overridden, long& budget);
