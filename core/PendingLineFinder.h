#pragma once
// Looks through a data file's text, fed piece by piece, for a line the alarm
// takes as pending on a day (PendingOnDay, as the list does), so that a start
// that has nothing to show need not load the file.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/AgendaRecord.h"

class PendingLineFinder {
  public:
    explicit PendingLineFinder(std::string dayKey)
        : key_(std::move(dayKey)), search_(key_.begin(), key_.end()) {}

    // Takes the next piece (empty at the end); false once the answer is known.
    bool take(std::string_view piece);
    bool found() const { return found_; }

  private:
    // A line's bytes up to its done flag decide whether it is pending.
    static constexpr std::size_t kDecidingBytes = kDoneFlagPosition;
    std::string key_;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> search_;
    std::string buffer_;
    bool startOfFile_ = true;
    bool found_ = false;
};
