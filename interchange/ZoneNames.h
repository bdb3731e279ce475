#pragma once
// The zone names (TZID) of events whose file defines no VTIMEZONE for them.
// libical knows IANA names; the names Windows gives its zones ("Romance
// Standard Time"), which Outlook and Exchange write, are mapped to IANA ones
// through ICU. A name that is neither is read as local time, and kept so
// that the user is told.

#include <libical/ical.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class ZoneNames {
  public:
    // Renames, in the event, each TZID the calendar does not define and
    // libical does not know to the IANA zone Windows' name stands for.
    void resolve(icalcomponent* calendar, icalcomponent* event);
    // The same told the names NamesOf found in the event: it is walked only
    // when one of them is renamed.
    void resolve(icalcomponent* calendar, icalcomponent* event,
                 const std::vector<std::string>& names);
    // The TZIDs of the event's times that resolve reads, in its order; it
    // needs no calendar, so it runs where the event was parsed.
    static void NamesOf(icalcomponent* event, std::vector<std::string>& names);
    // The names found nowhere, in the order met.
    const std::vector<std::string>& unknown() const { return unknown_; }

  private:
    // What a name becomes in a calendar: itself (empty), an IANA name, or
    // nothing (unknown).
    struct Reading {
        std::string iana;
        bool known = true;
    };
    const Reading& read(icalcomponent* calendar, const char* name);
    const Reading& readOnce(icalcomponent* calendar, const char* name);

    std::map<std::pair<icalcomponent*, std::string>, Reading> readings_;
    // The name read last: a file names the same zone event after event.
    icalcomponent* lastCalendar_ = nullptr;
    std::string lastName_;
    const Reading* last_ = nullptr;
    std::vector<std::string> unknown_;
};

// The IANA zone a Windows zone name stands for, as ICU maps it for no
// region in particular ("001"); empty when it is none.
std::string IanaZoneOfWindowsName(const std::string& name);
