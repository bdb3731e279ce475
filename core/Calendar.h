#pragma once
// Date arithmetic behind the month grids. Dates are day counts since
// 30 December 1899; the fraction is the time of day.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

using TDateTime = double;

// Weekday abbreviations, Sunday first, as the UI's locale gives them.
using WeekdayNames = std::array<std::string, 7>;

// Sunday = 0 ... Saturday = 6; the grids use 1 (Monday).
using TDayOfWeek = std::uint8_t;

struct DateParts {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
};

// The time of day is ignored.
DateParts SplitDate(TDateTime date);
// Throws DateConversionError when the numbers are not a date (year 1..9999).
TDateTime BuildDate(std::uint16_t year, std::uint16_t month, std::uint16_t day);

int WeekdayOf(TDateTime date);  // 1 = Sunday ... 7 = Saturday
bool IsLeap(std::int32_t year);
int MonthLength(int year, int month);  // month 1..12

// The day number that falls in column 0 of row 1: -5..1.
int FirstDayShift(TDateTime date, TDayOfWeek startOfWeek);

struct GridCell {
    int col = 0;
    int row = 0;
};
GridCell CellOfDay(int day, int firstDayShift);

// What one month grid's texts depend on. monthLength is passed in so a grid
// can supply its own (overridable) month length.
struct MonthView {
    TDateTime date = 0;
    TDayOfWeek startOfWeek = 1;
    int firstDayShift = 1;
    int monthLength = 31;
};

// The day number a day cell (columns 0-6, rows 1-6) shows, or 0 when it
// shows none.
int DayOfCell(int col, int row, const MonthView& view);

// The text of a grid cell: weekday abbreviation, day number, "sem.", week number or "".
std::string CellLabel(int col, int row, const MonthView& view, const WeekdayNames& weekdays);

int IsoWeekOf(TDateTime date);  // 1..53

// A part of a date, numbered as the date part index has it.
enum class DatePart { Year = 1, Month = 2, Day = 3 };
// Any value outside the enumeration gives -1.
int GetDatePart(TDateTime date, DatePart part);
// The date with one part replaced, or nothing when the value is out of range or
// already held. Throws DateConversionError when the result is not a date.
// currentMonthLength is the length of the date's present month.
std::optional<TDateTime> SetDatePart(TDateTime date, DatePart part, std::int32_t value,
                                     int currentMonthLength);

bool IsHoliday(TDateTime date);
