#pragma once
// The calendars followed with alarms as their last good copies on disk hold
// them, read at once and never fetched: what a start in argument mode
// decides from before the toolkit starts (pending today, missed since the
// last tick). Read only: nothing is acknowledged here.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/FollowedSource.h"

class FollowedCopies : public FollowedSource {
  public:
    // `folder` as FollowedFolder gives it. A list or copy that cannot be
    // read counts as no calendar: the window's start reads them again.
    explicit FollowedCopies(const std::filesystem::path& folder);

    // Whether no calendar with alarms has a copy.
    bool empty() const { return days_.empty(); }

    std::vector<FollowedLine> followedOn(TDateTime day) const override;
    bool hasFollowed(TDateTime day) const override;
    bool acknowledgeFollowed(const std::string&) override { return false; }

  private:
    std::map<std::string, std::vector<FollowedLine>, std::less<>> days_;
};
