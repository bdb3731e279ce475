#pragma once
// What the window reads of the calendars followed at an address: their
// events of a day, shown beside the records and never among them (they are
// not in the data file and cannot be changed here).

#include <string>
#include <vector>

#include "core/Calendar.h"

struct FollowedLine {
    // "yy/mm/dd HHH  text", as a record of that day and hour would be.
    std::string line;
    std::string calendar;       // the calendar's name, UTF-8
    bool alarms = false;        // the user asked for alarms from that calendar
    bool acknowledged = false;  // its alarm was acknowledged
};

class FollowedSource {
  public:
    virtual ~FollowedSource() = default;
    // The day's events by hour, and at one hour in the calendars' order.
    virtual std::vector<FollowedLine> followedOn(TDateTime day) const = 0;
    virtual bool hasFollowed(TDateTime day) const = 0;
    // Keeps the event `line` acknowledged, of today or of the days missed
    // alarms are looked for in (beside the calendar, never in the data
    // file); false when no calendar followed has it.
    virtual bool acknowledgeFollowed(const std::string& line) = 0;
};
