#pragma once
// A series as one iCalendar event, for the export, and what the import needs
// to know its own writing again.
//
// DTSTART is the first day at the series' hour in the records' zone; the
// RRULE is the series' own, UNTIL given as the UTC instant of the last day's
// hour (RFC 5545 asks for that beside a zoned DTSTART); EXDATEs are the days
// taken out and, « sauf jours fériés », the public holidays it falls on up to
// the end of the tenth year after the export's. A 24H series starts at
// midnight after its day: its weekdays and day numbers move a day with it
// where the moved rule names the same days; where it cannot, its days up to
// that horizon are written as RDATEs. The series' own line goes along as
// kSeriesProperty, so that Calepin reads back what the rule cannot say.

#include <libical/ical.h>

#include <optional>
#include <string>

#include "core/SeriesFile.h"
#include "interchange/LocalZone.h"
#include "interchange/SeriesRule.h"

// Holidays, and the days of a 24H series the rule cannot say, are written
// up to the end of this many years after the export's.
constexpr int kSeriesYearsAhead = 10;

struct SeriesTiming {
    icaltimetype start{};                    // DTSTART, local wall time
    std::optional<icalrecurrencetype> rule;  // nothing: the days go as RDATEs
};

// Where the event starts and the rule it repeats by.
SeriesTiming TimingOf(const Series& series, const SeriesRule& rule, const LocalZone& zone);

// The local start of the occurrence on `day`, its own minutes included.
icaltimetype OccurrenceStart(const Series& series, TDateTime day);

// The same in every export while the series keeps its first day, hour and
// text, so that a calendar importing the file again updates the event;
// `n` numbers the second and later series with those.
std::string SeriesUid(const Series& series, int n = 1);

// The series' event under `uid`, owned by the caller; `thisYear` is the
// export's.
icalcomponent* SeriesEvent(const Series& series, const SeriesRule& rule, const std::string& uid,
                           const LocalZone& zone, icaltimetype stamp, int thisYear);
