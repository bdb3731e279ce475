/*
 * Translates between a one-line agenda record and an iCalendar item, through libical. On the way
 * out, EventOfRecord takes the place and text from the line, turns the local start into UTC and
 * writes a one-hour event. On the way back, ReadItem finds the event and FormOfEvent rebuilds the
 * line. An event that does not fit a record still yields a reading with its UID but no form, so
 * the caller can tell it from an unreadable item.
 */
#include "remote/VdirEvent.h"

#include <libical/ical.h>

#include "core/AgendaRecord.h"
#include "core/Encoding.h"
#include "interchange/IcalPointers.h"
#include "interchange/LocalZone.h"
#include "interchange/OccurrenceLine.h"
#include "interchange/RecordPlacement.h"

// Marking a record done leaves this form, and so its hash, unchanged: "03/03/15 11HV Pharmacie"
// and the same line with a blank for the V give one form.
std::string SyncForm(std::string_view line) { return WithDoneFlag(line, ' '); }

namespace {

icaltimetype UtcAt(std::int64_t seconds) {
    icaltimetype time = FloatingAt(seconds);
    time.zone = icaltimezone_get_utc_timezone();
    return time;
}

std::int64_t SecondsOf(const icaltimetype& time) {
    return static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, time.zone));
}

}  // namespace

std::optional<std::string> EventOfRecord(std::string_view form, const std::string& uid,
                                         const LocalZone& zone, int thisYear, std::int64_t nowUtc) {
    const std::optional<RecordPlace> place = PlaceOfRecord(form, thisYear);
    if (!place) return std::nullopt;
    std::string_view text = ActionText(form);
    icaltimetype start = icaltime_null_time();
    start.year = place->year;
    start.month = place->month;
    start.day = place->day;
    start.hour = place->hour;
    // Minutes held in the text go into the start and are cut from the summary, so the item does
    // not tell them twice.
    if (const std::optional<OwnMinutes> own = OwnMinutesOf(text, place->hour)) {
        start.minute = own->minute;
        text.remove_prefix(own->length);
    }
    // 24H on 31 December 2003 becomes 00:00 on 1 January 2004; the conversion below needs that
    // real date.
    start = icaltime_normalize(start);  // 24H is midnight of the next day
    // In UTC: every reader places it, and the item needs no zone definition.
    icaltimetype utc = zone.toUtc(start);
    // libical writes the closing Z only for a time in its UTC zone; without it the start would
    // read as floating.
    utc.zone = icaltimezone_get_utc_timezone();
    const std::string summary = Cp1252ToUtf8(text);

    const IcalComponentPtr calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Calepin//Calepin//FR"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent* event = icalcomponent_new_vevent();
    const icaltimetype stamp = UtcAt(nowUtc);
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, icalproperty_new_lastmodified(stamp));
    icalcomponent_add_property(event, icalproperty_new_dtstart(utc));
    // 3600 seconds is also the longest FormOfEvent accepts, so an event written here is not turned
    // away for its length when read back.
    icalcomponent_add_property(event, icalproperty_new_duration(icaldurationtype_from_int(3600)));
    icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    // From here the calendar owns the event and frees it with itself.
    icalcomponent_add_component(calendar.get(), event);
    const IcalStringPtr written(icalcomponent_as_ical_string_r(calendar.get()));
    if (!written) return std::nullopt;
    return std::string(written.get());
}

namespace {

// The record an event stands for, as the import would write it.
std::optional<std::string> FormOfEvent(icalcomponent* event, const LocalZone& zone) {
    if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) != nullptr ||
        icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr) {
        return std::nullopt;
    }
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (startProperty == nullptr) return std::nullopt;
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start) || icaltime_is_date(start) || !icaltime_is_valid_time(start)) {
        return std::nullopt;
    }
    // 15:00 to 16:00 is 3600 and passes, 15:00 to 16:01 is 3660 and does not. A duration libical
    // marks as bad does not rule the event out.
    const icaldurationtype length = icalcomponent_get_duration(event);
    if (!icaldurationtype_is_bad_duration(length) && icaldurationtype_as_int(length) > 3600) {
        return std::nullopt;
    }
    const icaltimetype local = zone.toLocal(start);
    const char* summary = icalcomponent_get_summary(event);
    const char* location = icalcomponent_get_location(event);
    const RecordSlot slot = TimedSlot(local.year, local.month, local.day, local.hour, local.minute);
    return RecordLine(slot, EventText(summary ? summary : "", location ? location : ""));
}

}  // namespace

std::optional<ItemReading> ReadItem(std::string_view bytes, const LocalZone& zone) {
    // The parser needs a closing NUL, which a string_view does not promise.
    const std::string text(bytes);
    const IcalComponentPtr root(icalparser_parse_string(text.c_str()));
    if (!root) return std::nullopt;
    icalcomponent* calendar = root.get();
    // The root may be a bare VEVENT. Otherwise this call also sets the calendar's place for
    // get_next_component below, so no other walk over its components may come between.
    icalcomponent* event = icalcomponent_isa(calendar) == ICAL_VEVENT_COMPONENT
                               ? calendar
                               : icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    if (event == nullptr) return std::nullopt;
    const char* uid = icalcomponent_get_uid(event);
    if (uid == nullptr || *uid == '\0') return std::nullopt;
    ItemReading reading;
    reading.uid = uid;
    // Overridden occurrences come as more events of the same UID: a series.
    const bool more = icalcomponent_isa(calendar) != ICAL_VEVENT_COMPONENT &&
                      icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT) != nullptr;
    // A second event counts whatever its UID, though the reading's UID and date come from the
    // first.
    reading.repeats = more ||
                      icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) != nullptr ||
                      icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr;
    if (!reading.repeats) reading.form = FormOfEvent(event, zone);
    // LAST-MODIFIED wins even when DTSTAMP is later.
    if (icalproperty* changed =
            icalcomponent_get_first_property(event, ICAL_LASTMODIFIED_PROPERTY)) {
        reading.modified = SecondsOf(icalproperty_get_lastmodified(changed));
    } else if (icalproperty* stamp =
                   icalcomponent_get_first_property(event, ICAL_DTSTAMP_PROPERTY)) {
        reading.modified = SecondsOf(icalproperty_get_dtstamp(stamp));
    }
    return reading;
}
