/*
 * Turns agenda lines and series into iCalendar text and saves it. AgendaToIcs places the lines as
 * records, makes a rule for each series, lets ClaimOccurrences tie records to series occurrences,
 * then writes the calendar's head, the events and the closing line. Records and series draw their
 * UIDs from one shared set, so two of them clash only where a record deliberately takes over its
 * series' UID. ExportAgenda replaces the file once the whole text exists, and ExportConfirmation
 * words the counts in French.
 */
#include "interchange/IcsExport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/AtomicFile.h"
#include "core/CivilDays.h"
#include "core/Encoding.h"
#include "core/StableHash.h"
#include "interchange/EventParts.h"
#include "interchange/IcalPointers.h"
#include "interchange/RecordPlacement.h"
#include "interchange/SeriesEvent.h"
#include "interchange/SeriesRule.h"

namespace {

struct PlacedRecord {
    icaltimetype start;   // local wall time
    std::string summary;  // UTF-8
    std::string uid;
    bool acknowledged = false;
    // The series occurrence it stands in for: its start, and the series.
    std::optional<icaltimetype> standsFor;
    // Index into the ready series, meaningful only when standsFor is set; otherwise 0 is just a
    // filler.
    std::size_t series = 0;
};

struct ReadySeries {
    // Borrowed from the caller's vector, which must outlive this entry.
    const Series* series;
    SeriesRule rule;
    std::string uid;
};

// Each record at a series' occurrence (day and hour) becomes that
// occurrence's override: the series' UID and a RECURRENCE-ID. One record per
// occurrence, the first in the list; a record stands in for one series only.
void ClaimOccurrences(const std::vector<ReadySeries>& series, std::vector<PlacedRecord>& records,
                      const std::vector<std::pair<TDateTime, int>>& places) {
    // The indices at one place stay in list order, which is what lets the first record in the list
    // win.
    std::map<std::pair<int, TDateTime>, std::vector<std::size_t>> atPlace;  // hour, day
    std::map<int, std::set<int>> years;                                     // by hour
    for (std::size_t i = 0; i < records.size(); ++i) {
        atPlace[{places[i].second, places[i].first}].push_back(i);
        // Limits the expansion below: a series is worked out just for the years in which some
        // record has its hour.
        years[places[i].second].insert(SplitDate(places[i].first).year);
    }
    for (std::size_t s = 0; s < series.size(); ++s) {
        const int hour = SeriesHour(*series[s].series);
        const auto withHour = years.find(hour);
        if (withHour == years.end()) continue;
        for (const int year : withHour->second) {
            const auto y = static_cast<std::uint16_t>(year);
            const SeriesDays days = series[s].rule.daysIn(BuildDate(y, 1, 1), BuildDate(y, 12, 31));
            for (const TDateTime day : days.days) {
                const auto found = atPlace.find({hour, day});
                if (found == atPlace.end()) continue;
                for (const std::size_t i : found->second) {
                    // Already taken by an earlier series, so the next record at this place is
                    // tried. With two series and two records all on one day at 14H, the first
                    // series gets the first record and the second series the other.
                    if (records[i].standsFor) continue;
                    // The series' own start, not the record's: a record moved to 14:30 must still
                    // name the occurrence it replaces. Readers pair the two by the shared UID and
                    // this start.
                    records[i].standsFor = OccurrenceStart(*series[s].series, day);
                    records[i].uid = series[s].uid;
                    records[i].series = s;
                    break;
                }
            }
        }
    }
}

// Same day, hour and text give the same UID, acknowledged or not, in every
// export, so a calendar that imports the file again updates its events; a
// second record with them gets a number.
std::string UidOf(std::string_view line, std::set<std::string>& used) {
    std::string key(line.substr(0, 12));
    key += ActionText(line);
    const std::string hash = StableHashHex(key);
    std::string uid = hash + "@calepin";
    // The first of several identical records keeps the bare hash, the next gets "-2", then "-3",
    // so the numbers depend on the order of the lines.
    for (int n = 2; !used.insert(uid).second; ++n) {
        uid = hash + "-" + std::to_string(n) + "@calepin";
    }
    return uid;
}

// The fraction of the day becomes a count of seconds, put whole into the seconds field for
// normalization to spread: 0.75 gives 64800, hence 18:00:00. A fraction that rounds up to 86400
// carries into midnight of the next day. The result is in UTC, as DTSTAMP requires.
icaltimetype StampOfNow(const ExportSettings& settings) {
    const DateParts date = SplitDate(settings.now);
    const double seconds = std::round((settings.now - std::floor(settings.now)) * 86400.0);
    icaltimetype local = LocalTime(date.year, date.month, date.day, 0);
    local.second = static_cast<int>(seconds);
    return settings.zone->toUtc(icaltime_normalize(local));
}

// The zone's definition from libical's data, cut to the years the events
// need, under the zone's plain name.
icalcomponent* ZoneDefinition(const LocalZone& zone, icaltimetype earliestUtc) {
    // A copy, because the original belongs to libical's shared zone data and the cut and renaming
    // below would alter it for other users.
    icalcomponent* definition = icalcomponent_new_clone(icaltimezone_get_component(zone.zone()));
    // The null end time leaves the definition open towards the future, which repeating events
    // need.
    icaltimezone_truncate_vtimezone(definition, earliestUtc, icaltime_null_time(), 0);
    icalproperty* tzid = icalcomponent_get_first_property(definition, ICAL_TZID_PROPERTY);
    // Must be the same name LocalTimeProperty writes as TZID, or the events would refer to a zone
    // the calendar does not define.
    if (tzid != nullptr) icalproperty_set_tzid(tzid, zone.name().c_str());
    return definition;
}

icalcomponent* EventOf(const PlacedRecord& record, const LocalZone& zone, icaltimetype stamp) {
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(record.uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, LocalTimeProperty(TimeRole::Start, record.start, zone));
    icalcomponent_add_property(event, icalproperty_new_duration(icaldurationtype_from_int(3600)));
    icalcomponent_add_property(event, icalproperty_new_summary(record.summary.c_str()));
    if (record.standsFor) {
        icalcomponent_add_property(
            event, LocalTimeProperty(TimeRole::RecurrenceId, *record.standsFor, zone));
    }
    if (!record.acknowledged)
        icalcomponent_add_component(event, DisplayAlarm(record.summary.c_str()));
    return event;
}

}  // namespace

IcsDocument AgendaToIcs(const AgendaList& lines, const ExportSettings& settings,
                        const std::vector<Series>& series) {
    const LocalZone& zone = *settings.zone;
    const int thisYear = SplitDate(settings.now).year;
    IcsDocument document;
    std::vector<PlacedRecord> records;
    std::vector<std::pair<TDateTime, int>> places;  // each record's day and hour
    records.reserve(lines.size());
    places.reserve(lines.size());
    std::set<std::string> uids;
    icaltimetype earliest = icaltime_null_time();
    // Keeps the earliest start among records and series, compared as local times; it stays null
    // when there are none.
    const auto seen = [&earliest](icaltimetype start) {
        if (icaltime_is_null_time(earliest) || icaltime_compare(start, earliest) < 0) {
            earliest = start;
        }
    };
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
            // The minutes move from the text into the start, so the summary does not repeat them.
            // The UID below is still made from the full line.
            start.minute = own->minute;
            text.remove_prefix(own->length);
        }
        PlacedRecord record{start, Cp1252ToUtf8(text), UidOf(line, uids), Acknowledged(line), {},
                            0};
        seen(record.start);
        records.push_back(std::move(record));
        // Day and hour as placed, without the minutes or the carry of 24H into the next day: a
        // 14:30 record still matches a series at 14H.
        places.emplace_back(BuildDate(static_cast<std::uint16_t>(place->year),
                                      static_cast<std::uint16_t>(place->month),
                                      static_cast<std::uint16_t>(place->day)),
                            place->hour);
    }
    std::vector<ReadySeries> ready;
    for (const Series& one : series) {
        auto made = SeriesRule::Make(one, thisYear);
        if (auto* rule = std::get_if<SeriesRule>(&made)) {
            // The zone definition must reach back to the series' first day, which may precede the
            // first record.
            seen(OccurrenceStart(one, rule->firstDay()));
            // Two series of the same first day, hour and text: numbered.
            std::string uid = SeriesUid(one);
            for (int n = 2; !uids.insert(uid).second; ++n) {
                uid = SeriesUid(one, n);
            }
            ready.push_back({&one, std::move(*rule), std::move(uid)});
        } else {
            ++document.seriesLeftOut;
        }
    }
    // Has to wait until both lists are final: it stores positions in ready inside the records, so
    // reordering ready afterwards would attach records to the wrong series.
    ClaimOccurrences(ready, records, places);

    const IcalComponentPtr calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Calepin//Calepin//FR"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    if (!zone.isUtc() && !icaltime_is_null_time(earliest)) {
        icaltimetype from = earliest;
        // A day's margin before the earliest start, so that the cut definition still covers that
        // start.
        icaltime_adjust(&from, -1, 0, 0, 0);
        icalcomponent_add_component(calendar.get(), ZoneDefinition(zone, zone.toUtc(from)));
    }
    // Each event is written out and freed on its own, between the calendar's
    // head and its end: a tree of every event at once costs far more memory
    // and time than the text.
    const IcalStringPtr whole(icalcomponent_as_ical_string_r(calendar.get()));
    const std::string_view frame = whole ? whole.get() : "";
    // The events go in at this point, after the zone definition and before the calendar's closing
    // line.
    const std::size_t end = frame.rfind("END:VCALENDAR");
    // Rough sizes that spare reallocations: 100 records and 2 series reserve 32000 bytes plus the
    // frame. A poor guess costs speed, not correctness.
    document.text.reserve(records.size() * 300 + ready.size() * 1000 + frame.size());
    document.text.append(frame.substr(0, end));
    const icaltimetype stamp = StampOfNow(settings);
    const auto write = [&document](icalcomponent* made) {
        // Takes ownership of the component, so it is freed when the lambda returns, before the
        // next one is built.
        const IcalComponentPtr event(made);
        const IcalStringPtr text(icalcomponent_as_ical_string_r(event.get()));
        if (text) document.text.append(text.get());
    };
    // Each series, then the records standing in for its occurrences.
    std::vector<std::vector<const PlacedRecord*>> standIns(ready.size());
    for (const PlacedRecord& record : records) {
        // Pointers into records hold because the vector no longer grows at this stage.
        if (record.standsFor) standIns[record.series].push_back(&record);
    }
    for (std::size_t s = 0; s < ready.size(); ++s) {
        write(SeriesEvent(*ready[s].series, ready[s].rule, ready[s].uid, zone, stamp, thisYear));
        for (const PlacedRecord* record : standIns[s]) write(EventOf(*record, zone, stamp));
    }
    for (const PlacedRecord& record : records) {
        if (!record.standsFor) write(EventOf(record, zone, stamp));
    }
    document.text.append(frame.substr(end));
    // Includes the records standing in for occurrences, since they are lines of the agenda too.
    document.exported = records.size();
    document.series = ready.size();
    return document;
}

std::string ExportAgenda(const AgendaList& lines, const std::filesystem::path& file,
                         const ExportSettings& settings, const std::vector<Series>& series) {
    // The text is complete before the file is touched, so a failure while building it leaves an
    // existing file alone.
    const IcsDocument document = AgendaToIcs(lines, settings, series);
    ReplaceFileContents(file, document.text);
    return ExportConfirmation(document, file);
}

std::string ExportConfirmation(const IcsDocument& document, const std::filesystem::path& file) {
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on "x" + string.
    std::string text;
    const auto count = [&text](std::size_t n, const char* one, const char* many) {
        text += std::to_string(n);
        text += ' ';
        // French uses the singular for 0 as well as 1: "0 enregistrement", "2 enregistrements".
        text += n > 1 ? many : one;
    };
    if (document.series == 0) {
        count(document.exported, "enregistrement exporté", "enregistrements exportés");
    } else {
        count(document.exported, "enregistrement", "enregistrements");
        text += " et ";
        // The participle agrees with records and series together, so it is plural even after one
        // series: "3 enregistrements et 1 répétition exportés".
        count(document.series, "répétition exportés", "répétitions exportés");
    }
    text += " dans \u00ab ";
    text += file.string();
    text += " \u00bb.";
    if (document.leftOut > 0) {
        text += ' ';
        count(document.leftOut, "ligne sans date ni heure lisible laissée de côté.",
              "lignes sans date ni heure lisibles laissées de côté.");
    }
    if (document.seriesLeftOut > 0) {
        text += ' ';
        count(document.seriesLeftOut, "répétition illisible laissée de côté.",
              "répétitions illisibles laissées de côté.");
    }
    return text;
}
