#pragma once
// The agenda's series as items of the sync folder: one repeated event each
// (RRULE, the days taken out as EXDATE), as the export writes it, under the
// export's UID. They go one way: Calepin's series are what the server gets.

#include <string>
#include <utility>
#include <vector>

#include "core/SeriesFile.h"

class LocalZone;

// Item names of series start with this; the records' never do.
inline constexpr const char* kSeriesItemPrefix = "series-";

// File name and item text of each series a rule can say, the same bytes
// while the series stays the same.
std::vector<std::pair<std::string, std::string>> SeriesItems(const std::vector<Series>& series,
                                                             const LocalZone& zone, int thisYear);
