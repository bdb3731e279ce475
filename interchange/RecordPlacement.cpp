/*
 * Reads back what a record line says: PlaceOfRecord takes the date and hour from its fixed
 * columns, with YearNear supplying the century, and OwnMinutesOf finds minutes written at the head
 * of the text. Anything malformed gives no value.
 */
#include "interchange/RecordPlacement.h"

#include <string>

#include "core/AgendaRecord.h"
#include "core/Calendar.h"

namespace {

// Two digits at `at` of `text`, or -1.
int TwoDigits(std::string_view text, std::size_t at) {
    if (text.size() < at + 2) return -1;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

}  // namespace

int YearNear(int twoDigits, int thisYear) {
    int year = thisYear - thisYear % 100 + twoDigits;
    // Keeps the year within thisYear - 50 to thisYear + 49, a hundred years, so two digits fit
    // just one: in 2024, 73 is 2073 and 74 is 1974.
    if (year > thisYear + 49) year -= 100;
    if (year < thisYear - 50) year += 100;
    return year;
}

std::optional<RecordPlace> PlaceOfRecord(std::string_view line, int thisYear) {
    if (line.size() < 8 || line[2] != '/' || line[5] != '/') return std::nullopt;
    const int yy = TwoDigits(line, 0), month = TwoDigits(line, 3), day = TwoDigits(line, 6);
    // TwoDigits gives -1 for non-digits, which these tests refuse too. The month must be in range
    // before MonthLength is asked.
    if (yy < 0 || month < 1 || month > 12 || day < 1) return std::nullopt;
    const int year = YearNear(yy, thisYear);
    if (year < 1 || year > 9999 || day > MonthLength(year, month)) return std::nullopt;

    const std::string_view field = HourField(line);
    if (field.size() != 3 || (field[2] != 'H' && field[2] != 'h')) return std::nullopt;
    std::string digits(field.substr(0, 2));
    // A one-digit hour is padded with a blank: " 7H" is read as 07.
    if (digits[0] == ' ') digits[0] = '0';
    const int hour = TwoDigits(digits, 0);
    if (hour < 0 || hour > 24) return std::nullopt;
    return RecordPlace{year, month, day, hour};
}

std::optional<OwnMinutes> OwnMinutesOf(std::string_view text, int hour) {
    const std::string written = std::to_string(hour % 24) + "h";
    if (!text.starts_with(written)) return std::nullopt;
    const int minute = TwoDigits(text, written.size());
    const std::size_t end = written.size() + 2;
    // For "14h30 Dentiste" at hour 14, end is 5 and the result is 30 with offset 6, where
    // "Dentiste" starts. Without the blank, as in "14h305", it is ordinary text.
    if (minute < 0 || minute > 59 || text.size() <= end || text[end] != ' ') return std::nullopt;
    return OwnMinutes{minute, end + 1};
}
