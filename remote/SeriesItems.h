#pragma once
// The agenda's series as items of the sync folder: one repeated event each
// (RRULE, the days taken out as EXDATE), as the export writes it, and what a
// repeated item of the folder says, as the agenda's import reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Calendar.h"
#include "core/SeriesFile.h"

class LocalZone;

// Item names of series made here start with this; the records' never do.
inline constexpr const char* kSeriesItemPrefix = "series-";

// The item text of a series under `uid`, the same bytes while the series
// stays the same; none when no rule can say it.
std::optional<std::string> SeriesItemText(const Series& series, const std::string& uid,
                                          const LocalZone& zone, int thisYear);

// A repeated item read as one series, its changed occurrences (RECURRENCE-ID)
// as records at their own day and hour, those days taken out of it.
struct SeriesReading {
    Series series;
    std::vector<std::string> records;
    std::uint64_t hash = 0;  // of both: equal readings, equal hashes
};
// None when the item is no repeated event a series can say.
std::optional<SeriesReading> ReadSeriesItem(std::string_view bytes, const LocalZone& zone,
                                            TDateTime today);

// The occurrences of an item shown only (never a record), as record lines
// over the import's window around `today`; none when it cannot be read.
std::vector<std::string> ShownLines(std::string_view bytes, const LocalZone& zone, TDateTime today);
