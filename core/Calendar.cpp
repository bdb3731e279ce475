#include "core/Calendar.h"

#include <chrono>
#include <cmath>

#include "core/AgendaError.h"
#include "core/CivilDays.h"

namespace {

// Days of 30 December 1899, the date value 0.
constexpr std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

std::int64_t WholeDays(TDateTime date) { return static_cast<std::int64_t>(std::trunc(date)); }

std::chrono::weekday WeekdayOfDate(TDateTime date) {
    return WeekdayFromDays(WholeDays(date) + kEpochDays);
}

TDateTime DateOfCivil(std::int64_t year, int month, int day) {
    return static_cast<TDateTime>(DaysFromCivil(year, month, day) - kEpochDays);
}

// The calendar repeats every 400 years: any year maps to one the standard
// types hold.
std::chrono::year CalendarYear(std::int32_t year) { return std::chrono::year(year % 400); }

}  // namespace

DateParts SplitDate(TDateTime date) {
    const CivilDate civil = CivilFromDays(WholeDays(date) + kEpochDays);
    return {static_cast<std::uint16_t>(civil.year), static_cast<std::uint16_t>(civil.month),
            static_cast<std::uint16_t>(civil.day)};
}

TDateTime BuildDate(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > MonthLength(year, month)) {
        throw DateConversionError();
    }
    return DateOfCivil(year, month, day);
}

int WeekdayOf(TDateTime date) { return static_cast<int>(WeekdayOfDate(date).c_encoding()) + 1; }

bool IsLeap(std::int32_t year) { return CalendarYear(year).is_leap(); }

int MonthLength(int year, int month) {
    if (month < 1 || month > 12) return 0;
    const std::chrono::year_month_day_last last =
        CalendarYear(year) / std::chrono::month(static_cast<unsigned>(month)) / std::chrono::last;
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

int FirstDayShift(TDateTime date, TDayOfWeek startOfWeek) {
    const DateParts parts = SplitDate(date);
    const TDateTime first = BuildDate(parts.year, parts.month, 1);
    // Column 0 is the start of the week, as CellLabel's names.
    const std::chrono::weekday start(static_cast<unsigned>(startOfWeek % 7));
    return 1 - static_cast<int>((WeekdayOfDate(first) - start).count());
}

GridCell CellOfDay(int day, int firstDayShift) {
    const int k = day - firstDayShift;
    return {k % 7, k / 7 + 1};
}

int DayOfCell(int col, int row, const MonthView& view) {
    if (col < 0 || col > 6 || row < 1) return 0;
    const int d = view.firstDayShift + col + 7 * (row - 1);
    return d >= 1 && d <= view.monthLength ? d : 0;
}

std::string CellLabel(int col, int row, const MonthView& view, const WeekdayNames& weekdays) {
    if (col < 0 || row < 0) return {};
    if (col < 7) {
        if (row == 0) return weekdays[(view.startOfWeek + col) % 7];
        const int d = DayOfCell(col, row, view);
        return d > 0 ? std::to_string(d) : std::string();
    }
    if (row == 0) return "sem.";
    const int d = view.firstDayShift + 4 + 7 * (row - 1);
    if (d < 1 || d > view.monthLength) return {};
    const DateParts parts = SplitDate(view.date);
    return std::to_string(
        IsoWeekOf(BuildDate(parts.year, parts.month, static_cast<std::uint16_t>(d))));
}

int IsoWeekOf(TDateTime date) {
    const std::int64_t days = WholeDays(date);
    const int isoDay =
        static_cast<int>(WeekdayOfDate(date).iso_encoding());  // Monday 1 .. Sunday 7
    // The week belongs to the year of its Thursday.
    const std::int64_t thursday = days - isoDay + 4;
    const CivilDate civil = CivilFromDays(thursday + kEpochDays);
    const std::int64_t januaryFirst = DaysFromCivil(civil.year, 1, 1) - kEpochDays;
    return static_cast<int>((thursday - januaryFirst) / 7 + 1);
}

int GetDatePart(TDateTime date, DatePart part) {
    const DateParts parts = SplitDate(date);
    switch (part) {
        case DatePart::Year:
            return parts.year;
        case DatePart::Month:
            return parts.month;
        case DatePart::Day:
            return parts.day;
        default:
            return -1;
    }
}

std::optional<TDateTime> SetDatePart(TDateTime date, DatePart part, std::int32_t value,
                                     int currentMonthLength) {
    if (value < 1) return std::nullopt;
    DateParts parts = SplitDate(date);
    switch (part) {
        case DatePart::Year:
            if (value == parts.year) return std::nullopt;
            // A year beyond 9999 is no date; never let it wrap into a valid one.
            if (value > 9999) throw DateConversionError();
            parts.year = static_cast<std::uint16_t>(value);
            break;
        case DatePart::Month:
            if (value > 12 || value == parts.month) return std::nullopt;
            parts.month = static_cast<std::uint16_t>(value);
            break;
        case DatePart::Day:
            if (value > currentMonthLength || value == parts.day) return std::nullopt;
            parts.day = static_cast<std::uint16_t>(value);
            break;
        default:
            return std::nullopt;
    }
    return BuildDate(parts.year, parts.month, parts.day);
}

bool IsHoliday(TDateTime date) {
    const int y = SplitDate(date).year;
    // Easter Sunday: Knuth's Algorithm E (TAOCP 1.3.2, after Lilius and Clavius).
    const int g = y % 19 + 1;
    const int c = y / 100 + 1;
    const int x = (3 * c) / 4 - 12;
    const int z = (8 * c + 5) / 25 - 5;
    const int d = (5 * y) / 4 - x - 10;
    int e = (11 * g + 20 + z - x) % 30;
    if ((e == 25 && g > 11) || e == 24) ++e;
    int n = 44 - e;
    if (n < 21) n += 30;
    n = n + 7 - ((d + n) % 7);
    const TDateTime easter = n > 31 ? DateOfCivil(y, 4, n - 31) : DateOfCivil(y, 3, n);
    if (date == easter + 1 || date == easter + 39 || date == easter + 49) return true;

    // Fixed dates, day first.
    static constexpr std::array<std::array<int, 2>, 9> kFixed = {
        {{1, 1}, {1, 5}, {5, 5}, {8, 5}, {14, 7}, {15, 8}, {1, 11}, {11, 11}, {25, 12}}};
    for (const auto& [day, month] : kFixed) {
        if (date == DateOfCivil(y, month, day)) return true;
    }
    return false;
}
