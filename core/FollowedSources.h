#pragma once
// Several sources of events shown beside the records (the calendars followed
// at an address, the server's events no record holds) read as one.

#include <vector>

#include "core/FollowedSource.h"

class FollowedSources : public FollowedSource {
  public:
    // Read in this order at one hour; none may be null.
    void add(FollowedSource* source) { sources_.push_back(source); }

    std::vector<FollowedLine> followedOn(TDateTime day) const override;
    bool hasFollowed(TDateTime day) const override;
    bool acknowledgeFollowed(const std::string& line) override;

  private:
    std::vector<FollowedSource*> sources_;
};
