/*
 * Settles which zone each TZID in an event is to be read in, and rewrites the parameter when a
 * Windows name has to become an IANA one. Both resolve forms go through read, which answers a
 * repeat of the last name at once and otherwise asks readOnce, where each pair of calendar and
 * name is looked up a single time. NamesOf can run earlier, and its list lets the second resolve
 * skip the walk of the properties.
 */
#include "interchange/ZoneNames.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace {

bool Known(icalcomponent* calendar, const char* name) {
    return icalcomponent_get_timezone(calendar, name) != nullptr ||
           icaltimezone_get_builtin_timezone_from_tzid(name) != nullptr ||
           icaltimezone_get_builtin_timezone(name) != nullptr;
}

}  // namespace

std::string IanaZoneOfWindowsName(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString iana;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(name), "001", iana, status);
    if (U_FAILURE(status) || iana.isEmpty()) return {};
    std::string result;
    iana.toUTF8String(result);
    return result;
}

const ZoneNames::Reading& ZoneNames::read(icalcomponent* calendar, const char* name) {
    // The pointer outlives later insertions because a std::map never moves its elements, and
    // nothing here erases one.
    if (last_ != nullptr && calendar == lastCalendar_ && lastName_ == name) return *last_;
    lastCalendar_ = calendar;
    lastName_ = name;
    last_ = &readOnce(calendar, name);
    return *last_;
}

const ZoneNames::Reading& ZoneNames::readOnce(icalcomponent* calendar, const char* name) {
    // The calendar is part of the key because one calendar may define a TZID that another leaves
    // undefined.
    const auto key = std::make_pair(calendar, std::string(name));
    const auto found = readings_.find(key);
    if (found != readings_.end()) return found->second;
    Reading reading;
    if (!Known(calendar, name)) {
        reading.iana = IanaZoneOfWindowsName(name);
        // ICU may know a zone that libical's own data lacks, so the mapped name counts only if
        // libical can load it.
        if (reading.iana.empty() ||
            icaltimezone_get_builtin_timezone(reading.iana.c_str()) == nullptr) {
            reading = {{}, false};
            // The same name can be unknown in two calendars, yet it is listed once.
            if (std::find(unknown_.begin(), unknown_.end(), key.second) == unknown_.end()) {
                unknown_.push_back(key.second);
            }
        }
    }
    return readings_.emplace(key, std::move(reading)).first->second;
}

namespace {

// Calls `use` with each TZID parameter of the properties whose times are read.
template <typename Use>
void ForEachTimeZoneId(icalcomponent* event, Use use) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
        switch (icalproperty_isa(p)) {
            case ICAL_DTSTART_PROPERTY:
            case ICAL_DTEND_PROPERTY:
            case ICAL_RECURRENCEID_PROPERTY:
            case ICAL_EXDATE_PROPERTY:
            case ICAL_RDATE_PROPERTY:
                break;
            default:
                continue;
        }
        icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        if (tzid == nullptr) continue;
        const char* name = icalparameter_get_tzid(tzid);
        if (name != nullptr) use(tzid, name);
    }
}

}  // namespace

void ZoneNames::resolve(icalcomponent* calendar, icalcomponent* event) {
    ForEachTimeZoneId(event, [&](icalparameter* tzid, const char* name) {
        const Reading& reading = read(calendar, name);
        // An empty name means the TZID stays as written, whether it is known or unknown.
        if (!reading.iana.empty()) icalparameter_set_tzid(tzid, reading.iana.c_str());
    });
}

void ZoneNames::resolve(icalcomponent* calendar, icalcomponent* event,
                        const std::vector<std::string>& names) {
    // Read in the same order as the walk would: the unknown ones are listed
    // in the order met.
    bool renamed = false;
    // The |= does not stop at the first renamed name, so every name is read and the unknown ones
    // are all recorded.
    for (const std::string& name : names) renamed |= !read(calendar, name.c_str()).iana.empty();
    if (renamed) resolve(calendar, event);
}

void ZoneNames::NamesOf(icalcomponent* event, std::vector<std::string>& names) {
    // Duplicates stay: a DTSTART and a DTEND in one zone give its name twice.
    names.clear();
    ForEachTimeZoneId(event, [&](icalparameter*, const char* name) { names.emplace_back(name); });
}
