#pragma once
// Pieces the export writes into every event: a record's local time, its
// times as properties in the records' zone, and the alarm five minutes ahead.

#include <libical/ical.h>

#include "interchange/LocalZone.h"

// A record's day and hour as local wall time; 24H is midnight of the next day.
icaltimetype LocalTime(int year, int month, int day, int hour);

enum class TimeRole { Start, Exception, RecurrenceId, Extra };

// DTSTART, EXDATE, RECURRENCE-ID or RDATE of a local wall time, with the
// zone's TZID (or in UTC for a wall time the clocks skip or show twice).
icalproperty* LocalTimeProperty(TimeRole role, icaltimetype local, const LocalZone& zone);

// A display alarm five minutes before the start, saying `summary`.
icalcomponent* DisplayAlarm(const char* summary);
