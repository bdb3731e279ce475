#pragma once
// The server's events that fit no record and no series (several in one
// hour, over several hours, a rule no series can say): shown beside the
// records as a followed calendar's are, read only, never in the data file,
// and replaced whole after each step.

#include <map>
#include <string>
#include <vector>

#include "core/FollowedSource.h"

class ServerEvents : public FollowedSource {
  public:
    // Record lines ("yy/mm/dd HHH  text"), under the server calendar's name;
    // false when they are the ones already shown.
    bool set(const std::vector<std::string>& lines, const std::string& calendar);
    void clear() { set({}, calendar_); }

    std::vector<FollowedLine> followedOn(TDateTime day) const override;
    bool hasFollowed(TDateTime day) const override;
    // Never alarmed: nothing to acknowledge.
    bool acknowledgeFollowed(const std::string&) override { return false; }

  private:
    std::vector<std::string> lines_;
    std::string calendar_;
    std::map<std::string, std::vector<FollowedLine>, std::less<>> days_;
};
