#pragma once
// The series' side of a step between the agenda and the sync folder, worked
// out without touching either, as Reconcile does for the records: which
// series come, change or go in the agenda, which items are written or
// removed, and the series' index after it.
//
// A series keeps its item (UID and file) through a change of its rule, days
// taken out or text; one whose first day or hour changed here is another.
// A side changed when its series (and, on the server's side, the occurrences
// changed there) no longer has the hash the index keeps. Changed on one side:
// the other follows; an occurrence changed on the server becomes a record at
// its own day and hour, its day taken out of the series, and the item is
// written again so. Changed on both: the newer change wins and the other is
// kept as a series « (conflit) ... ». Deleted on one side and changed on the
// other: the change stays.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Calendar.h"
#include "core/SeriesFile.h"

class LocalZone;
struct FolderItem;

struct SeriesEntry {
    std::string uid;
    std::string file;
    std::string key;               // "yy/mm/dd HHH": the series' first day and hour
    std::uint64_t localHash = 0;   // of the series' line as last agreed
    std::uint64_t remoteHash = 0;  // of the item's reading (SeriesReading::hash)
    bool operator==(const SeriesEntry&) const = default;
};

std::string WriteSeriesIndex(const std::vector<SeriesEntry>& entries);
// Nothing when the text is no index of this format; unreadable lines dropped.
std::optional<std::vector<SeriesEntry>> ReadSeriesIndex(std::string_view text);

struct SeriesStepInput {
    const std::vector<Series>* series = nullptr;  // the agenda's
    const std::vector<SeriesEntry>* index = nullptr;
    const std::vector<FolderItem>* folder = nullptr;
    // Files the records' index holds after the records' plan: never series.
    const std::unordered_set<std::string_view>* recordFiles = nullptr;
    const LocalZone* zone = nullptr;
    TDateTime today = 0;
    int thisYear = 2000;
    // When the series' side file last changed, seconds since 1970.
    std::int64_t localChanged = 0;
};

struct SeriesStepPlan {
    std::vector<Series> removed, added;                       // in the agenda, removed first
    std::vector<std::string> records;                         // occurrences changed on the server
    std::vector<std::pair<std::string, std::string>> writes;  // file, item text
    std::vector<std::string> removes;                         // files
    std::vector<SeriesEntry> index;
    std::set<std::string> claimed;  // the files of series
    std::size_t conflicts = 0;

    bool changesAgenda() const { return !removed.empty() || !added.empty() || !records.empty(); }
    bool changesFolder() const { return !writes.empty() || !removes.empty(); }
};

SeriesStepPlan PlanSeriesStep(const SeriesStepInput& input);
