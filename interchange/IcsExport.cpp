#include "interchange/IcsExport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "core/AtomicFile.h"
#include "core/CivilDays.h"
#include "core/Encoding.h"
#include "core/StableHash.h"
#include "interchange/IcalPointers.h"
#include "interchange/RecordPlacement.h"

namespace {

struct PlacedRecord {
    icaltimetype start;   // local wall time
    std::string summary;  // UTF-8
    std::string uid;
    bool acknowledged = false;
};

// Same day, hour and text give the same UID, acknowledged or not, in every
// export, so a calendar that imports the file again updates its events; a
// second record with them gets a number.
std::string UidOf(std::string_view line, std::set<std::string>& used) {
    std::string key(line.substr(0, 12));
    key += ActionText(line);
    const std::string hash = StableHashHex(key);
    std::string uid = hash + "@calepin";
    for (int n = 2; !used.insert(uid).second; ++n) {
        uid = hash + "-" + std::to_string(n) + "@calepin";
    }
    return uid;
}

icaltimetype LocalTime(int year, int month, int day, int hour) {
    icaltimetype time = icaltime_null_time();
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    return icaltime_normalize(time);  // 24H becomes midnight of the next day
}

icaltimetype StampOfNow(const ExportSettings& settings) {
    const DateParts date = SplitDate(settings.now);
    const double seconds = std::round((settings.now - std::floor(settings.now)) * 86400.0);
    icaltimetype local = LocalTime(date.year, date.month, date.day, 0);
    local.second = static_cast<int>(seconds);
    return settings.zone->toUtc(icaltime_normalize(local));
}

icalproperty* StartProperty(icaltimetype local, const LocalZone& zone) {
    if (zone.isUtc()) {
        local.zone = icaltimezone_get_utc_timezone();
        return icalproperty_new_dtstart(local);
    }
    // A wall time the clocks skip or show twice is written as the instant
    // the import reads it as, in UTC: readers differ on such local times.
    const WallTimeReading reading = zone.read(local);
    if (reading.kind != WallTimeKind::Once) return icalproperty_new_dtstart(reading.utc);
    icalproperty* start = icalproperty_new_dtstart(local);
    icalproperty_add_parameter(start, icalparameter_new_tzid(zone.name().c_str()));
    return start;
}

// The zone's definition from libical's data, cut to the years the events
// need, under the zone's plain name.
icalcomponent* ZoneDefinition(const LocalZone& zone, icaltimetype earliestUtc) {
    icalcomponent* definition = icalcomponent_new_clone(icaltimezone_get_component(zone.zone()));
    icaltimezone_truncate_vtimezone(definition, earliestUtc, icaltime_null_time(), 0);
    icalproperty* tzid = icalcomponent_get_first_property(definition, ICAL_TZID_PROPERTY);
    if (tzid != nullptr) icalproperty_set_tzid(tzid, zone.name().c_str());
    return definition;
}

icalcomponent* EventOf(const PlacedRecord& record, const LocalZone& zone, icaltimetype stamp) {
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(record.uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, StartProperty(record.start, zone));
    icalcomponent_add_property(event, icalproperty_new_duration(icaldurationtype_from_int(3600)));
    icalcomponent_add_property(event, icalproperty_new_summary(record.summary.c_str()));
    if (!record.acknowledged) {
        icalcomponent* alarm = icalcomponent_new_valarm();
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_from_int(-5 * 60);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_property(alarm, icalproperty_new_description(record.summary.c_str()));
        icalcomponent_add_component(event, alarm);
    }
    return event;
}

}  // namespace

IcsDocument AgendaToIcs(const AgendaList& lines, const ExportSettings& settings) {
    const LocalZone& zone = *settings.zone;
    const int thisYear = SplitDate(settings.now).year;
    IcsDocument document;
    std::vector<PlacedRecord> records;
    records.reserve(lines.size());
    std::set<std::string> uids;
    icaltimetype earliest = icaltime_null_time();
    for (const std::string& line : lines) {
        const std::optional<RecordPlace> place = PlaceOfRecord(line, thisYear);
        if (!place) {
            ++document.leftOut;
            continue;
        }
        std::string_view text = ActionText(line);
        icaltimetype start = LocalTime(place->year, place->month, place->day, place->hour);
        // "14h30 Dentiste" in the 14H row starts at 14:30, as the invitation did.
        if (const std::optional<OwnMinutes> own = OwnMinutesOf(text, place->hour)) {
            start.minute = own->minute;
            text.remove_prefix(own->length);
        }
        PlacedRecord record{start, Cp1252ToUtf8(text), UidOf(line, uids), Acknowledged(line)};
        if (icaltime_is_null_time(earliest) || icaltime_compare(record.start, earliest) < 0) {
            earliest = record.start;
        }
        records.push_back(std::move(record));
    }

    const IcalComponentPtr calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Calepin//Calepin//FR"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    if (!zone.isUtc() && !records.empty()) {
        icaltimetype from = earliest;
        icaltime_adjust(&from, -1, 0, 0, 0);
        icalcomponent_add_component(calendar.get(), ZoneDefinition(zone, zone.toUtc(from)));
    }
    // Each event is written out and freed on its own, between the calendar's
    // head and its end: a tree of every event at once costs far more memory
    // and time than the text.
    const IcalStringPtr whole(icalcomponent_as_ical_string_r(calendar.get()));
    const std::string_view frame = whole ? whole.get() : "";
    const std::size_t end = frame.rfind("END:VCALENDAR");
    document.text.reserve(records.size() * 300 + frame.size());
    document.text.append(frame.substr(0, end));
    const icaltimetype stamp = StampOfNow(settings);
    for (const PlacedRecord& record : records) {
        const IcalComponentPtr event(EventOf(record, zone, stamp));
        const IcalStringPtr text(icalcomponent_as_ical_string_r(event.get()));
        if (text) document.text.append(text.get());
    }
    document.text.append(frame.substr(end));
    document.exported = records.size();
    return document;
}

std::string ExportAgenda(const AgendaList& lines, const std::filesystem::path& file,
                         const ExportSettings& settings) {
    const IcsDocument document = AgendaToIcs(lines, settings);
    ReplaceFileContents(file, document.text);
    return ExportConfirmation(document, file);
}

std::string ExportConfirmation(const IcsDocument& document, const std::filesystem::path& file) {
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on "x" + string.
    std::string text;
    const auto count = [&text](std::size_t n, const char* one, const char* many) {
        text += std::to_string(n);
        text += ' ';
        text += n > 1 ? many : one;
    };
    count(document.exported, "enregistrement exporté", "enregistrements exportés");
    text += " dans \u00ab ";
    text += file.string();
    text += " \u00bb.";
    if (document.leftOut > 0) {
        text += ' ';
        count(document.leftOut, "ligne sans date ni heure lisible laissée de côté.",
              "lignes sans date ni heure lisibles laissées de côté.");
    }
    return text;
}
