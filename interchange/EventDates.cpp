/*
 * Finds the first date in a calendar event that does not exist, such as 30 February, and words it
 * as a French message naming the property. NonexistentDate walks the event's properties, gathers
 * the times of those that carry dates, and has each non-null one checked; an empty string means
 * that none was found wrong.
 */
#include "interchange/EventDates.h"

#include <cstdio>

namespace {

// The month is tested before its length is asked for, and the year decides February: 29/02/2023
// fails, 29/02/2024 passes. A date without a time skips the clock fields.
bool Exists(const icaltimetype& time) {
    if (time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > icaltime_days_in_month(time.month, time.year)) {
        return false;
    }
    // A 60th second is a leap second, which the format allows.
    return time.is_date || (time.hour >= 0 && time.hour <= 23 && time.minute >= 0 &&
                            time.minute <= 59 && time.second >= 0 && time.second <= 60);
}

std::string Reason(const char* property, const icaltimetype& time) {
    char text[96];
    if (time.is_date) {
        std::snprintf(text, sizeof text, "date inexistante : %02d/%02d/%04d (%s)", time.day,
                      time.month, time.year, property);
    } else {
        // Seconds are left out, so a time refused for its seconds alone shows a plausible hour and
        // minute.
        std::snprintf(text, sizeof text, "date inexistante : %02d/%02d/%04d %02d:%02d (%s)",
                      time.day, time.month, time.year, time.hour, time.minute, property);
    }
    return text;
}

}  // namespace

std::string NonexistentDate(icalcomponent* event) {
    // libical keeps the position of this walk inside the component, so the loop body must not
    // start another property walk on the same event.
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
        // Fresh null times for each property: slots left unfilled are skipped by the check below.
        icaltimetype times[3] = {icaltime_null_time(), icaltime_null_time(), icaltime_null_time()};
        const char* name = nullptr;
        switch (icalproperty_isa(p)) {
            case ICAL_DTSTART_PROPERTY:
                name = "DTSTART";
                times[0] = icalproperty_get_dtstart(p);
                break;
            case ICAL_DTEND_PROPERTY:
                name = "DTEND";
                times[0] = icalproperty_get_dtend(p);
                break;
            case ICAL_RECURRENCEID_PROPERTY:
                name = "RECURRENCE-ID";
                times[0] = icalproperty_get_recurrenceid(p);
                break;
            case ICAL_EXDATE_PROPERTY:
                name = "EXDATE";
                times[0] = icalproperty_get_exdate(p);
                break;
            // An RDATE holds a single time or a period, so all three are taken and the null ones
            // drop out.
            case ICAL_RDATE_PROPERTY: {
                name = "RDATE";
                const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
                times[0] = rdate.time;
                times[1] = rdate.period.start;
                times[2] = rdate.period.end;
                break;
            }
            case ICAL_RRULE_PROPERTY:
                name = "RRULE UNTIL";
                // A rule without an UNTIL gives a null time here and passes.
                times[0] = icalproperty_get_rrule(p).until;
                break;
            default:
                continue;
        }
        for (const icaltimetype& time : times) {
            if (!icaltime_is_null_time(time) && !Exists(time)) return Reason(name, time);
        }
    }
    return {};
}
