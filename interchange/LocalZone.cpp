/*
 * Converts between wall time and UTC. ReadWallTime finds the instant by trying the offsets in
 * force around a wall time and testing which of them holds there, building its answer with UtcAt
 * and FloatingAt. read and toUtc put zone_ on the time before calling it, while toLocal goes to
 * UTC through it and then converts into zone_. Dates and floating times pass through ReadWallTime
 * and toLocal unchanged.
 */
#include "interchange/LocalZone.h"

#include <unicode/ucal.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "core/CivilDays.h"

namespace {

icaltimezone* Utc() { return icaltimezone_get_utc_timezone(); }

icaltimetype UtcAt(time_t seconds) {
    icaltimetype time = FloatingAt(seconds);
    time.zone = Utc();
    return time;
}

int OffsetAt(icaltimezone* zone, time_t utcSeconds) {
    icaltimetype utc = UtcAt(utcSeconds);
    int daylight = 0;
    return icaltimezone_get_utc_offset_of_utc_time(zone, &utc, &daylight);
}

}  // namespace

icaltimetype FloatingAt(std::int64_t seconds) {
    // Rounds down, as C++ division rounds toward zero: -1 gives day -1 and inDay 86399, thus
    // 23:59:59 on 31 December 1969.
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const CivilDate date = CivilFromDays(days);
    const std::int64_t inDay = seconds - days * 86400;
    icaltimetype time = icaltime_null_time();
    time.year = static_cast<int>(date.year);
    time.month = date.month;
    time.day = date.day;
    time.hour = static_cast<int>(inDay / 3600);
    time.minute = static_cast<int>(inDay / 60 % 60);
    time.second = static_cast<int>(inDay % 60);
    return time;
}

WallTimeReading ReadWallTime(icaltimetype wall) {
    if (wall.is_date || wall.zone == nullptr || icaltime_is_utc(wall)) return {wall};
    auto* zone = const_cast<icaltimezone*>(wall.zone);
    icaltimetype fields = wall;
    fields.zone = nullptr;
    const time_t seconds = icaltime_as_timet(fields);  // the fields read as UTC
    // The offsets a day before and a day after: a change between them is the
    // only one near this time.
    const int before = OffsetAt(zone, seconds - 86400);
    const int after = OffsetAt(zone, seconds + 86400);
    // Paris, 02:30 on the spring night: before is 3600 and after 7200, so early is 01:30 UTC and
    // late 00:30 UTC. The change is at 01:00 UTC, so neither instant has the offset it was
    // computed with, and early stays chosen: 03:30 summer time.
    const time_t early = seconds - before, late = seconds - after;
    WallTimeReading reading{icaltime_null_time(), WallTimeKind::Once};
    time_t chosen = early;
    if (before != after) {
        const bool earlyHolds = OffsetAt(zone, early) == before;
        const bool lateHolds = OffsetAt(zone, late) == after;
        if (earlyHolds && lateHolds) {
            reading.kind = WallTimeKind::Repeated;
            // In autumn 02:30 gives 00:30 and 01:30 UTC, both true; the smaller is the first
            // occurrence.
            chosen = std::min(early, late);
        } else if (!earlyHolds && !lateHolds) {
            reading.kind = WallTimeKind::Skipped;  // the offset before the change
        } else {
            chosen = earlyHolds ? early : late;
        }
    }
    reading.utc = UtcAt(chosen);
    return reading;
}

LocalZone::LocalZone(const std::string& name) : zone_(nullptr), name_("UTC") {
    if (name != "UTC" && name != "Etc/UTC" && !name.empty()) {
        zone_ = icaltimezone_get_builtin_timezone(name.c_str());
    }
    // name_ takes the given name only when the lookup succeeded, so zone_ is never null and name_
    // stays "UTC" whenever the fallback is used.
    if (zone_ == nullptr) {
        zone_ = icaltimezone_get_utc_timezone();
    } else {
        name_ = name;
    }
}

LocalZone LocalZone::Machine() {
    UChar wide[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucal_getHostTimeZone(wide, 128, &status);
    if (U_FAILURE(status)) return LocalZone("UTC");
    char name[256];
    int32_t nameLength = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(name, sizeof name, &nameLength, wide, length, &status);
    if (U_FAILURE(status)) return LocalZone("UTC");
    return LocalZone(std::string(name, static_cast<std::size_t>(nameLength)));
}

const LocalZone& LocalZone::OfMachine() {
    // Initialised once even when threads race here; a later change of the machine's zone is not
    // seen.
    static const LocalZone zone = Machine();
    return zone;
}

icaltimetype LocalZone::toLocal(icaltimetype time) const {
    if (time.is_date || (time.zone == nullptr && !icaltime_is_utc(time))) return time;
    // From UTC the conversion is never ambiguous.
    return icaltime_convert_to_zone(ReadWallTime(time).utc, zone_);
}

WallTimeReading LocalZone::read(icaltimetype local) const {
    local.zone = zone_;
    return ReadWallTime(local);
}

icaltimetype LocalZone::toUtc(icaltimetype local) const { return read(local).utc; }
