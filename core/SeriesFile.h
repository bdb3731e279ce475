#pragma once
// Repeated records (series) and their side file beside the data file:
// Windows-1252 bytes, CR LF, one series a line, readable and mendable by hand.
//
//   26/01/05 14H FREQ=WEEKLY;BYDAY=MO FERIES,20260216 Réunion d'équipe
//   1-8      9.. 13 RRULE text     ^ days taken out  ^ the action text
//
// Fields are separated by one blank: the first day and the hour exactly as a
// record's key ("yy/mm/dd", then "%2dH", 0 to 24), so an occurrence's record
// line starts as its series does; the rule as RFC 5545 RRULE text (it holds no
// blank); what is taken out of the rule: "-" for nothing, else a comma list of
// "FERIES" (public holidays) and days as RFC 5545 dates "yyyymmdd" (four
// digits for the year: a day taken out must not depend on a century guess);
// then the action text, last, so that any byte but a line end stays in it.
//
// Only the shape is read here; whether libical understands the rule is the
// occurrence side's business. A line that does not have the shape is set
// aside and written back as it is, after the series, as the data file does
// with its unreadable lines. Lines of blanks only are dropped.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Calendar.h"

struct Series {
    std::string firstDay = "00/01/01";  // "yy/mm/dd", the first occurrence's day key
    std::string hourField = " 7H";      // "%2dH", as a record's
    std::string rule;                   // RRULE text without "RRULE:"
    bool skipHolidays = false;          // « sauf jours fériés »
    std::vector<TDateTime> takenOut;    // whole days, in the order written
    std::string text;                   // Windows-1252, never empty

    bool operator==(const Series&) const = default;
};

// The hour's number, 0..24.
int SeriesHour(const Series& series);

// The series a line holds, or nothing when it does not have the shape.
std::optional<Series> ParseSeriesLine(std::string_view line);
// The line of a series; ParseSeriesLine gives it back unchanged.
std::string ComposeSeriesLine(const Series& series);

struct SeriesText {
    std::vector<Series> series;           // in file order
    std::vector<std::string> unreadable;  // kept as they are: those with a NUL first
};
// The data file's reading rules (line ends, byte-order mark, a NUL sets a
// line aside), then each line read as a series.
SeriesText ReadSeriesText(std::string_view bytes);
// Each series' line, then the unreadable lines, each followed by CR LF.
std::string JoinSeriesText(const std::vector<Series>& series,
                           const std::vector<std::string>& unreadable);

// The side file beside the data file: its last three characters "rep"
// ("calepin.dat" gives "calepin.rep").
std::filesystem::path SeriesFile(const std::filesystem::path& agendaFile);

// What a load says of the lines it set aside: how many, and that they stay.
std::string UnreadableSeriesNotice(const std::filesystem::path& file, std::size_t count);
