/*
 * Groups the server's record lines by day so that one day's events can be looked up directly, and
 * rebuilds the whole map when the lines or the calendar's name differ.
 */
#include "remote/ServerEvents.h"

#include "core/AgendaLines.h"

bool ServerEvents::set(const std::vector<std::string>& lines, const std::string& calendar) {
    if (lines == lines_ && calendar == calendar_) return false;
    lines_ = lines;  // sorted: each day's by hour
    calendar_ = calendar;
    days_.clear();
    for (const std::string& line : lines_) {
        // A line shorter than "yy/mm/dd HHH" has no full day and hour.
        if (line.size() < 12) continue;
        days_[line.substr(0, 8)].push_back({line, calendar_, false, false});
    }
    return true;
}

std::vector<FollowedLine> ServerEvents::followedOn(TDateTime day) const {
    const auto found = days_.find(DayKey(day));
    return found == days_.end() ? std::vector<FollowedLine>{} : found->second;
}

bool ServerEvents::hasFollowed(TDateTime day) const { return days_.contains(DayKey(day)); }
