#pragma once
// Dates an event names that no calendar has (30 February, a 32nd, 25:00):
// libical keeps such fields as written, and every later step would carry
// them into the next day or month.

#include <libical/ical.h>

#include <string>

// The first nonexistent date or time among the event's own (DTSTART, DTEND,
// RECURRENCE-ID, EXDATE, RDATE, RRULE's UNTIL), as the reason the event is
// left out; empty when all exist.
std::string NonexistentDate(icalcomponent* event);
