#pragma once
// The time zone records are kept in: the machine's, or one a test names.
// Records hold local wall time only, so every conversion goes through this.

#include <libical/ical.h>

#include <cstdint>
#include <string>

// Seconds since 1970 as a time without a zone, as icaltime_from_timet_with_zone
// gives it, without the C library's gmtime and its lock (this runs several
// times an event).
icaltimetype FloatingAt(std::int64_t seconds);

// How a wall time reads in its zone: once, not at all (in the hour skipped
// when clocks go forward) or twice (when they go back).
enum class WallTimeKind { Once, Skipped, Repeated };

struct WallTimeReading {
    icaltimetype utc;
    WallTimeKind kind = WallTimeKind::Once;
};

// A wall time with its zone as UTC, as RFC 5545 reads it: a time in the hour
// skipped takes the offset from before the change (02:30 is 03:30 summer
// time), a repeated time is its first occurrence. libical's own conversion
// does neither the same way in every zone, so only its offset of a UTC
// instant, which is never ambiguous, is used.
WallTimeReading ReadWallTime(icaltimetype wall);

class LocalZone {
  public:
    // A zone by its IANA name ("Europe/Paris"); a name libical does not know,
    // and "UTC" itself, give UTC.
    explicit LocalZone(const std::string& name);
    // The machine's zone, as ICU finds it (TZ, then /etc/localtime).
    static LocalZone Machine();
    // The same, looked up once for the program's life.
    static const LocalZone& OfMachine();

    // Owned by libical for the program's life.
    icaltimezone* zone() const { return zone_; }
    bool isUtc() const { return zone_ == icaltimezone_get_utc_timezone(); }
    // The IANA name, or "UTC".
    const std::string& name() const { return name_; }

    // A time from any zone as wall time here (read with ReadWallTime);
    // floating times and dates are taken as they are.
    icaltimetype toLocal(icaltimetype time) const;
    // Wall time here as UTC (read with ReadWallTime).
    icaltimetype toUtc(icaltimetype local) const;
    WallTimeReading read(icaltimetype local) const;

  private:
    icaltimezone* zone_;
    std::string name_;
};
