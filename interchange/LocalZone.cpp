#include "interchange/LocalZone.h"

#include <unicode/ucal.h>
#include <unicode/ustring.h>

LocalZone::LocalZone(const std::string& name) : zone_(nullptr), name_("UTC") {
    if (name != "UTC" && name != "Etc/UTC" && !name.empty()) {
        zone_ = icaltimezone_get_builtin_timezone(name.c_str());
    }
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
    static const LocalZone zone = Machine();
    return zone;
}

icaltimetype LocalZone::toLocal(icaltimetype time) const {
    if (time.is_date || (time.zone == nullptr && !icaltime_is_utc(time))) return time;
    return icaltime_convert_to_zone(time, zone_);
}

icaltimetype LocalZone::toUtc(icaltimetype local) const {
    local.zone = zone_;
    return icaltime_convert_to_zone(local, icaltimezone_get_utc_timezone());
}
