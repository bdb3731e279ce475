#pragma once
// The series' days of one year as a walk found them, kept per machine so that
// a start paints their marks without walking a rule again. Only ever a time
// saver: an entry counts for the very series line it was found for, in the
// same year, with the same rules (the walk's library and build, the
// holidays); a file that does not read back whole, or that was written for
// another year or other rules, counts for nothing.
//
// The file, one item a line (the words in UTF-8):
//   calepin series days 1
//   <rules>
//   <year> <year it was walked in>
//   <digest of the series line> <days: offsets in the year, comma list, or -> <words>
//   ...
//   <digest of all the bytes above>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/SeriesCalendar.h"

class SeriesYearCache : public SeriesCalendar {
  public:
    // Reads `file` for the days of `year`, as walked in `thisYear` (which
    // places two-digit years) with `rules`. `walker` walks what the file has
    // not. An empty path keeps nothing.
    SeriesYearCache(std::shared_ptr<const SeriesCalendar> walker, std::filesystem::path file,
                    int year, int thisYear, std::string rules);
    ~SeriesYearCache() override;

    // A series the file has answers `year` from it and walks only when asked
    // for another window. Any other is walked at once, and the days it gives
    // for `year` are kept for save().
    std::variant<std::unique_ptr<const SeriesWalk>, std::string> walk(
        const Series& series) const override;

    // Writes the days of `series` known now in place of the file, when they
    // differ from what it held. Never throws: a cache not written is only
    // missing next time.
    void save(const std::vector<Series>& series) const;

    // How many series the file had days for.
    std::size_t entriesRead() const { return read_.size(); }

    struct Entry {
        std::vector<TDateTime> days;
        std::string words;
        bool operator==(const Entry&) const = default;
    };
    struct Found;  // what walks made here found, shared with them

  private:
    std::shared_ptr<const SeriesCalendar> walker_;
    std::filesystem::path file_;
    TDateTime first_ = 0, last_ = 0;
    int year_ = 0, thisYear_ = 0;
    std::string rules_;
    bool present_ = false;
    std::map<std::uint64_t, Entry> read_;
    std::shared_ptr<Found> found_;
};

// The cache file of the agenda of `agendaFile` in the user's cache folder
// `cacheHome`, named by the agenda's identity: calepin/<identity>/series-days.
// None without a cache folder.
std::filesystem::path SeriesYearCacheFile(const std::filesystem::path& cacheHome,
                                          const std::filesystem::path& agendaFile);
