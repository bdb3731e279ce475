/*
 * Runs the bytes of one answer through the import planner against an empty agenda, then splits the
 * same bytes again to read the properties of the first calendar's frame. The planner goes first,
 * so a body it rejects throws before any property is looked at. The Try form wraps the same call
 * and turns a standard exception into text.
 */
#include "remote/FollowedContent.h"

#include <libical/ical.h>

#include <exception>

#include "core/AgendaError.h"
#include "core/AgendaLines.h"
#include "interchange/IcsSource.h"
#include "interchange/LocalZone.h"

namespace {

long long DurationSeconds(struct icaldurationtype duration) {
    // A bad duration becomes 0, which refreshSeconds takes as no interval, so an unreadable
    // REFRESH-INTERVAL still lets X-PUBLISHED-TTL be used.
    if (icaldurationtype_is_bad_duration(duration)) return 0;
    return icaldurationtype_as_int(duration);
}

void ReadCalendarProperties(icalcomponent* frame, FollowedContent& content) {
    // Read before the loop, so it wins wherever the two stand in the calendar: PT1H here and PT12H
    // in X-PUBLISHED-TTL keep 3600.
    if (icalproperty* refresh =
            icalcomponent_get_first_property(frame, ICAL_REFRESHINTERVAL_PROPERTY)) {
        content.refreshSeconds = DurationSeconds(icalproperty_get_refreshinterval(refresh));
    }
    for (icalproperty* property = icalcomponent_get_first_property(frame, ICAL_ANY_PROPERTY);
         property != nullptr;
         property = icalcomponent_get_next_property(frame, ICAL_ANY_PROPERTY)) {
        const icalproperty_kind kind = icalproperty_isa(property);
        const char* value = icalproperty_get_value_as_string(property);
        // A property without a value can give null, which must not reach the std::string
        // assignments below.
        if (value == nullptr) continue;
        // NAME and X-WR-CALNAME rank equally: the first one that is not empty, in the calendar's
        // order, is kept.
        if (kind == ICAL_NAME_PROPERTY && content.calendarName.empty()) {
            content.calendarName = value;
        } else if (kind == ICAL_X_PROPERTY) {
            const std::string xName = icalproperty_get_x_name(property);
            if (xName == "X-WR-CALNAME" && content.calendarName.empty()) {
                content.calendarName = value;
            } else if (xName == "X-PUBLISHED-TTL" && content.refreshSeconds == 0) {
                content.refreshSeconds = DurationSeconds(icaldurationtype_from_string(value));
            }
        }
    }
}

}  // namespace

FollowedContent ReadFollowedContent(const QByteArray& body, const std::string& name,
                                    TDateTime today) {
    if (body.trimmed().isEmpty()) {
        throw AgendaError("« " + name + " » : le serveur a envoyé une réponse vide");
    }
    const std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
    FollowedContent content;
    const AgendaList none;
    content.plan = PlanImport(bytes, name, none, {&LocalZone::OfMachine(), today});
    // The calendar's own lines, without its events: cheap beside the plan.
    std::string storage;
    bool fromWindows1252 = false;
    const CalendarText text = SplitCalendar(Utf8Text(bytes, name, storage, fromWindows1252), name);
    if (!text.calendars.empty() && text.calendars.front().frame) {
        ReadCalendarProperties(text.calendars.front().frame.get(), content);
    }
    return content;
}

FollowedRead TryReadFollowedContent(const QByteArray& body, const std::string& name,
                                    TDateTime today) {
    FollowedRead read;
    try {
        read.content = ReadFollowedContent(body, name, today);
    } catch (const std::exception& error) {
        read.error = QString::fromUtf8(error.what());
    }
    return read;
}
