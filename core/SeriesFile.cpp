/*
 * Turns lines of the series side file into Series values and back, and names that file from the
 * data file's path. ParseSeriesLine checks the fixed columns first, then cuts the rule and the
 * taken-out list off the remainder, and what is left is the action text. ComposeSeriesLine puts
 * the same fields in the same order, so the two must change together. ReadSeriesText sorts a whole
 * file into series and unreadable lines, and JoinSeriesText writes both groups back. The functions
 * share no state.
 */
#include "core/SeriesFile.h"

#include <cstdio>

#include "core/AgendaError.h"
#include "core/AgendaFile.h"
#include "core/AgendaRecord.h"

namespace {

constexpr std::string_view kHolidays = "FERIES";
constexpr std::string_view kNothingTakenOut = "-";

// The number `text` spells in decimal digits only, or -1.
int Digits(std::string_view text) {
    // Four digits at most keep the value at 9999 or below, so the sum cannot overflow.
    if (text.empty() || text.size() > 4) return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "yy/mm/dd" with a month and a day some year has (the century is not known
// here: the 29th of February passes).
bool IsDayKey(std::string_view key) {
    if (key.size() != 8 || !HasDayKeyShape(key) || Digits(key.substr(0, 2)) < 0) return false;
    const int month = Digits(key.substr(3, 2)), day = Digits(key.substr(6, 2));
    // The month's range is tested first, so MonthLength is only asked about months 1 to 12.
    return month >= 1 && month <= 12 && day >= 1 && day <= MonthLength(2000, month);
}

// "%2dH" from 0H to 24H.
std::optional<int> HourOf(std::string_view field) {
    if (field.size() != 3 || field[2] != 'H' || field[1] == ' ') return std::nullopt;
    const int hour = Digits(field[0] == ' ' ? field.substr(1, 1) : field.substr(0, 2));
    // One spelling for an hour: " 7H" gives 7 and "14H" gives 14, while "07H", "00H" and "25H" are
    // refused. Midnight is " 0H".
    if (hour < 0 || hour > 24 || (field[0] == '0')) return std::nullopt;
    return hour;
}

// "yyyymmdd", a real date.
std::optional<TDateTime> DateOf(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    const int year = Digits(text.substr(0, 4)), month = Digits(text.substr(4, 2)),
              day = Digits(text.substr(6, 2));
    if (year < 0 || month < 0 || day < 0) return std::nullopt;
    // Eight digits can still name no day, as "20260230" does; the exception becomes an ordinary
    // refusal of the line.
    try {
        return BuildDate(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                         static_cast<std::uint16_t>(day));
    } catch (const DateConversionError&) {
        return std::nullopt;
    }
}

std::string DateText(TDateTime date) {
    const DateParts parts = SplitDate(date);
    char text[32];
    std::snprintf(text, sizeof text, "%04u%02u%02u", unsigned{parts.year}, unsigned{parts.month},
                  unsigned{parts.day});
    return text;
}

// Cuts the field up to the next blank off `rest`; nothing when there is none.
std::optional<std::string_view> TakeField(std::string_view& rest) {
    const std::size_t blank = rest.find(' ');
    // The closing blank is required, so a line that ends inside a field is refused, and so is one
    // with two blanks in a row, which would make an empty field.
    if (blank == std::string_view::npos || blank == 0) return std::nullopt;
    const std::string_view field = rest.substr(0, blank);
    rest.remove_prefix(blank + 1);
    return field;
}

// Fills `series` item by item: "FERIES,20260216" sets skipHolidays, then adds one day. A second
// "FERIES" fails the first test and is no date either, so it is refused, as is the empty item a
// trailing comma leaves. On false the series may be half filled and must be dropped.
bool ReadTakenOut(std::string_view field, Series& series) {
    if (field == kNothingTakenOut) return true;
    while (true) {
        const std::size_t comma = field.find(',');
        const std::string_view item = field.substr(0, comma);
        if (item == kHolidays && !series.skipHolidays) {
            series.skipHolidays = true;
        } else if (const auto day = DateOf(item)) {
            series.takenOut.push_back(*day);
        } else {
            return false;
        }
        if (comma == std::string_view::npos) return true;
        field.remove_prefix(comma + 1);
    }
}

}  // namespace

// A field that spells no hour, possible in a Series not made by ParseSeriesLine, counts as 0.
int SeriesHour(const Series& series) { return HourOf(series.hourField).value_or(0); }

std::optional<Series> ParseSeriesLine(std::string_view line) {
    // The key and the hour stand where a record's do.
    if (line.size() < 13 || line[8] != ' ' || line[12] != ' ') return std::nullopt;
    Series series;
    series.firstDay = line.substr(0, 8);
    series.hourField = line.substr(9, 3);
    if (!IsDayKey(series.firstDay) || !HourOf(series.hourField)) return std::nullopt;
    std::string_view rest = line.substr(13);
    const auto rule = TakeField(rest);
    const auto takenOut = TakeField(rest);
    if (!rule || !takenOut || !ReadTakenOut(*takenOut, series)) return std::nullopt;
    if (!HoldsActionText(rest)) return std::nullopt;
    series.rule = *rule;
    series.text = rest;
    return series;
}

std::string ComposeSeriesLine(const Series& series) {
    std::string takenOut;
    // The holidays are written first wherever they stood, so "20260216,FERIES" is composed as
    // "FERIES,20260216".
    if (series.skipHolidays) takenOut = kHolidays;
    for (const TDateTime day : series.takenOut) {
        if (!takenOut.empty()) takenOut += ',';
        takenOut += DateText(day);
    }
    std::string line = series.firstDay + ' ' + series.hourField + ' ' + series.rule + ' ';
    line += takenOut.empty() ? std::string_view(kNothingTakenOut) : std::string_view(takenOut);
    line += ' ';
    line += series.text;
    return line;
}

SeriesText ReadSeriesText(std::string_view bytes) {
    AgendaText lines = ReadAgendaText(bytes);
    SeriesText text;
    text.unreadable = std::move(lines.unreadable);  // a NUL: set aside before anything
    for (std::string& line : lines.lines) {
        // Tested before parsing, otherwise a line without text would be kept among the unreadable
        // ones.
        if (!HoldsActionText(line)) continue;
        if (auto series = ParseSeriesLine(line)) {
            text.series.push_back(std::move(*series));
        } else {
            text.unreadable.push_back(std::move(line));
        }
    }
    return text;
}

std::string JoinSeriesText(const std::vector<Series>& series,
                           const std::vector<std::string>& unreadable) {
    std::string text;
    for (const Series& one : series) text += ComposeSeriesLine(one) + "\r\n";
    for (const std::string& line : unreadable) text += line + "\r\n";
    return text;
}

std::filesystem::path SeriesFile(const std::filesystem::path& agendaFile) {
    std::string text = agendaFile.string();
    // With fewer than three characters the subtraction below would wrap round, so the ending is
    // appended instead.
    if (text.size() < 3) return text + ".rep";
    // Counts characters and does not look for a dot: "notes" would give "norep".
    text.replace(text.size() - 3, 3, "rep");
    return text;
}

std::string UnreadableSeriesNotice(const std::filesystem::path& file, std::size_t count) {
    return KeptLinesNotice("fichier des répétitions", file, count, "", "");
}
