/*
 * Builds the libical pieces of an exported event: normalized wall times, date properties and the
 * reminder alarm. LocalTimeProperty decides between UTC and wall time with a TZID, then leaves the
 * kind of property to TimeProperty. What they return is newly made and belongs to the caller until
 * it is added to a component.
 */
#include "interchange/EventParts.h"

icaltimetype LocalTime(int year, int month, int day, int hour) {
    icaltimetype time = icaltime_null_time();
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    return icaltime_normalize(time);  // 24H becomes midnight of the next day
}

namespace {

icalproperty* TimeProperty(TimeRole role, icaltimetype time) {
    switch (role) {
        case TimeRole::Exception:
            return icalproperty_new_exdate(time);
        case TimeRole::RecurrenceId:
            return icalproperty_new_recurrenceid(time);
        case TimeRole::Extra: {
            icaldatetimeperiodtype extra{};
            // An RDATE holds either a time or a period; the null period makes libical write the
            // time.
            extra.time = time;
            extra.period = icalperiodtype_null_period();
            return icalproperty_new_rdate(extra);
        }
        case TimeRole::Start:
            break;
    }
    return icalproperty_new_dtstart(time);
}

}  // namespace

icalproperty* LocalTimeProperty(TimeRole role, icaltimetype local, const LocalZone& zone) {
    if (zone.isUtc()) {
        local.zone = icaltimezone_get_utc_timezone();
        return TimeProperty(role, local);
    }
    // A wall time the clocks skip or show twice is written as the instant
    // the import reads it as, in UTC: readers differ on such local times.
    const WallTimeReading reading = zone.read(local);
    // Where clocks jump from 2:00 to 3:00, 2:30 is skipped and goes out as a UTC instant without
    // TZID.
    if (reading.kind != WallTimeKind::Once) return TimeProperty(role, reading.utc);
    icalproperty* property = TimeProperty(role, local);
    icalproperty_add_parameter(property, icalparameter_new_tzid(zone.name().c_str()));
    return property;
}

icalcomponent* DisplayAlarm(const char* summary) {
    icalcomponent* alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger;
    // A null time makes libical write the duration instead: -300 seconds, relative to the event's
    // start.
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(-5 * 60);
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_property(alarm, icalproperty_new_description(summary));
    return alarm;
}
