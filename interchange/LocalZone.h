#pragma once
// The time zone records are kept in: the machine's, or one a test names.
// Records hold local wall time only, so every conversion goes through this.

#include <libical/ical.h>

#include <string>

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

    // A time from any zone as wall time here; floating times and dates are
    // taken as they are.
    icaltimetype toLocal(icaltimetype time) const;
    // Wall time here as UTC.
    icaltimetype toUtc(icaltimetype local) const;

  private:
    icaltimezone* zone_;
    std::string name_;
};
