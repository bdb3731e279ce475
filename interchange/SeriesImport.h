#pragma once
// A repeated event read as a series when a series can say it: one RRULE
// that SeriesRule takes, no RDATE, every occurrence at one hour of the
// records' zone and on its own day there. An all-day event of one day
// becomes a series at 7H, as its records would. An event Calepin exported
// carries its series' line (kSeriesProperty): that line is taken when the
// event still starts and repeats as the export writes that series.
// Everything else is left to the import's expansion into records.

#include <libical/ical.h>

#include <optional>
#include <string>
#include <vector>

#include "core/SeriesFile.h"
#include "interchange/EventExpansion.h"
#include "interchange/LocalZone.h"

struct ImportedSeries {
    Series series;
    std::string description;  // DescribeSeries, UTF-8
};

// `text` is the event's record text (UTF-8); `alsoOut` days its overrides
// moved away or cancelled. `budget` is what the file's rules may still
// examine: the window's walk and a COUNT's steps are taken from it.
std::optional<ImportedSeries> SeriesOfEvent(icalcomponent* calendar, icalcomponent* event,
                                            const std::string& text, const LocalZone& zone,
                                            const DateWindow& window, int thisYear,
                                            const std::vector<TDateTime>& alsoOut, long& budget);

// Whether a series imported is one the agenda has: the same first day, hour
// and text (its rule or days taken out may have changed since).
bool SameSeries(const Series& a, const Series& b);
