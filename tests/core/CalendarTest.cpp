/*
 * Checks the calendar arithmetic against known dates: day counts and weekdays, the month grid, ISO
 * week numbers, edits of a single date part and holidays. A date is a count of days from 30
 * December 1899 with the time of day as its fraction, and most inputs are made with BuildDate. The
 * grid tests pass the result of FirstDayShift to CellOfDay and, through the view that ViewOf
 * fills, to CellLabel, so a wrong shift shows in positions and labels alike. The tests share only
 * constant data and need no order.
 */
#include <gtest/gtest.h>

#include "core/AgendaError.h"
#include "core/Calendar.h"

namespace {

// Sunday comes first whatever day the week starts on, so a heading is found by adding the start of
// the week to the column: with start 1, column 6 gives (6 + 1) % 7 = 0, "dim.".
const WeekdayNames kFrench = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};

// The shift and the length are derived from the same month and week start as the view itself;
// labels come out wrong if they disagree. Start 1 is Monday, 0 is Sunday.
MonthView ViewOf(int year, int month, TDayOfWeek start = 1) {
    MonthView view;
    view.date = BuildDate(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month), 1);
    view.startOfWeek = start;
    view.firstDayShift = FirstDayShift(view.date, start);
    view.monthLength = MonthLength(year, month);
    return view;
}

}  // namespace

TEST(Dates, CountDaysFromTheEndOf1899) {
    EXPECT_EQ(BuildDate(1899, 12, 30), 0);
    EXPECT_EQ(BuildDate(1900, 1, 1), 2);
    EXPECT_EQ(BuildDate(2003, 3, 15), 37695);
    EXPECT_EQ(BuildDate(1, 1, 1), -693593);
    EXPECT_EQ(BuildDate(9999, 12, 31), 2958465);
    // Before day 0 the time of day is subtracted, so the sign follows d: day -10 at three quarters
    // is -10.75 and must give -10. Rounding down would give -11, a day too early.
    for (TDateTime d = -693593; d <= 2958465; d += 997) {
        const DateParts p = SplitDate(d + (d < 0 ? -0.75 : 0.75));  // the day part is truncated
        ASSERT_EQ(BuildDate(p.year, p.month, p.day), d);
    }
    // Just before midnight is still the 15th; rounding to the nearest day would give the 16th.
    const DateParts p = SplitDate(37695.999);
    EXPECT_EQ(p.year, 2003);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 15);
    EXPECT_EQ(WeekdayOf(BuildDate(2003, 9, 1)), 2);  // Monday
    EXPECT_EQ(WeekdayOf(BuildDate(2003, 6, 1)), 1);  // Sunday
    EXPECT_EQ(WeekdayOf(BuildDate(2003, 3, 1)), 7);  // Saturday
    // A negative day count needs its remainder corrected: -693593 % 7 is -5 in C++, and adding 7
    // gives 2, Monday.
    EXPECT_EQ(WeekdayOf(BuildDate(1, 1, 1)), 2);     // Monday, proleptic
}

// Each value is just outside its range, or is a day its month lacks. 29 February 1900 is refused
// because a century year is leap only when divisible by 400. The message is compared word for
// word.
TEST(Dates, BuildRejectsWhatIsNoDate) {
    const DateParts bad[] = {{0, 1, 1},    {10000, 1, 1}, {2003, 0, 1},  {2003, 13, 1},
                             {2003, 1, 0}, {2003, 2, 29}, {2003, 4, 31}, {1900, 2, 29}};
    for (const DateParts& p : bad) {
        try {
            BuildDate(p.year, p.month, p.day);
            // Reached only when BuildDate returns instead of throwing.
            ADD_FAILURE() << p.year << "-" << p.month << "-" << p.day;
        } catch (const DateConversionError& error) {
            EXPECT_STREQ(error.what(), "Argument incorrect pour l'encodage de date");
        }
    }
    EXPECT_NO_THROW(BuildDate(2004, 2, 29));
    EXPECT_NO_THROW(BuildDate(2000, 2, 29));
}

TEST(Dates, LeapYearsAndMonthLengths) {
    EXPECT_FALSE(IsLeap(1900));
    EXPECT_TRUE(IsLeap(2000));
    EXPECT_FALSE(IsLeap(2003));
    EXPECT_TRUE(IsLeap(2004));
    EXPECT_FALSE(IsLeap(2100));
    EXPECT_TRUE(IsLeap(-4));
    EXPECT_EQ(MonthLength(2004, 2), 29);
    EXPECT_EQ(MonthLength(2003, 2), 28);
    EXPECT_EQ(MonthLength(2003, 4), 30);
    EXPECT_EQ(MonthLength(2003, 12), 31);
}

// The shift is the day number that falls in column 0 of row 1, so it is zero or negative when the
// month starts later in the week. With March's -4, day 1 is 5 cells on, at column 5 of row 1, and
// day 31 is 35 cells on, at column 0 of row 6.
TEST(MonthGrid, FirstDayShiftAndCells) {
    const struct {
        int month, shift, day, col, row;
    } cases[] = {
        {9, 1, 1, 0, 1}, {3, -4, 1, 5, 1}, {3, -4, 31, 0, 6}, {6, -5, 1, 6, 1}, {6, -5, 30, 0, 6},
    };
    for (const auto& c : cases) {
        const int shift =
            FirstDayShift(BuildDate(2003, static_cast<std::uint16_t>(c.month), 20), 1);
        EXPECT_EQ(shift, c.shift) << c.month;
        const GridCell cell = CellOfDay(c.day, shift);
        EXPECT_EQ(cell.col, c.col) << c.month << "/" << c.day;
        EXPECT_EQ(cell.row, c.row) << c.month << "/" << c.day;
    }
    // Weeks starting on Sunday: June 2003 begins in column 0.
    EXPECT_EQ(FirstDayShift(BuildDate(2003, 6, 1), 0), 1);
}

// Row 0 holds the headings and column 7 the week numbers. For March 2003, column 4 of row 1 works
// out as day 0 and column 1 of row 6 as day 32, so both are blank. In these cases a week number
// appears only when the row's Thursday lies in the month: 27 to 31 December 2004 shows 53, while
// 31 March 2003, alone in its row, shows nothing.
TEST(MonthGrid, CellLabels) {
    const MonthView march = ViewOf(2003, 3);
    const struct {
        MonthView view;
        int col, row;
        const char* text;
    } cases[] = {
        {march, 0, 0, "lun."},
        {march, 6, 0, "dim."},
        {march, 7, 0, "sem."},
        {march, 4, 1, ""},
        {march, 5, 1, "1"},
        {march, 0, 6, "31"},
        {march, 1, 6, ""},
        {march, 7, 1, ""},
        {march, 7, 2, "10"},
        {march, 7, 5, "13"},
        {march, 7, 6, ""},
        {march, -1, -1, ""},
        {ViewOf(2003, 12), 7, 5, ""},  // Monday 29 to Wednesday 31: no week number
        {ViewOf(2004, 12), 7, 5, "53"},
        {ViewOf(2005, 1), 7, 1, ""},  // Saturday 1 and Sunday 2 only
        {ViewOf(2005, 1), 7, 2, "1"},
        {ViewOf(2003, 6, 0), 0, 0, "dim."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CellLabel(c.col, c.row, c.view, kFrench), c.text) << c.col << "," << c.row;
    }
}

// A week belongs to the year that holds its Thursday. Monday 29 December 2003 has its Thursday on
// 1 January 2004, hence week 1; Saturday 1 January 2005 has it on 30 December 2004, hence week 53.
TEST(MonthGrid, IsoWeeksAcrossYears) {
    const struct {
        int y, m, d, week;
    } cases[] = {
        {2003, 12, 29, 1},  {2004, 1, 1, 1},  {2004, 12, 31, 53}, {2005, 1, 1, 53},
        {2005, 1, 2, 53},   {2005, 1, 3, 1},  {2008, 12, 29, 1},  {2009, 12, 31, 53},
        {2010, 1, 3, 53},   {2010, 1, 4, 1},  {2003, 3, 15, 11},  {2021, 1, 3, 53},
        {2026, 12, 31, 53}, {2027, 1, 1, 53}, {2000, 1, 2, 52},   {1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            IsoWeekOf(BuildDate(static_cast<std::uint16_t>(c.y), static_cast<std::uint16_t>(c.m),
                                static_cast<std::uint16_t>(c.d))),
            c.week)
            << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(DateParts, GetAndSet) {
    const TDateTime date = BuildDate(2003, 4, 30);
    EXPECT_EQ(GetDatePart(date, DatePart::Year), 2003);
    EXPECT_EQ(GetDatePart(date, DatePart::Month), 4);
    EXPECT_EQ(GetDatePart(date, DatePart::Day), 30);
    // Values that name no part give -1, which can't be mistaken for a year, month or day.
    EXPECT_EQ(GetDatePart(date, static_cast<DatePart>(0)), -1);
    EXPECT_EQ(GetDatePart(date, static_cast<DatePart>(4)), -1);

    const int length = MonthLength(2003, 4);
    // A false result means there is nothing to apply: the value is out of range, equals the
    // present one, or the part is unknown. The day is checked against the month length passed in,
    // 30 here.
    EXPECT_FALSE(SetDatePart(date, DatePart::Year, 0, length));
    EXPECT_FALSE(SetDatePart(date, DatePart::Month, 13, length));
    EXPECT_FALSE(SetDatePart(date, DatePart::Day, 31, length));
    EXPECT_FALSE(SetDatePart(date, DatePart::Year, 2003, length));
    EXPECT_FALSE(SetDatePart(date, DatePart::Month, 4, length));
    EXPECT_FALSE(SetDatePart(date, static_cast<DatePart>(4), 1, length));
    EXPECT_EQ(SetDatePart(date, DatePart::Year, 2010, length), BuildDate(2010, 4, 30));
    EXPECT_EQ(SetDatePart(date, DatePart::Month, 5, length), BuildDate(2003, 5, 30));
    EXPECT_EQ(SetDatePart(date, DatePart::Day, 1, length), BuildDate(2003, 4, 1));
    // The other parts are kept, not clamped, so 30 April moved to February asks for 30 February
    // and throws. The next check does the same with 29 February moved to a common year.
    EXPECT_THROW(SetDatePart(date, DatePart::Month, 2, length), DateConversionError);
    EXPECT_THROW(SetDatePart(BuildDate(2004, 2, 29), DatePart::Year, 2003, 29),
                 DateConversionError);
    // Never wraps into a valid 16-bit year.
    EXPECT_THROW(SetDatePart(date, DatePart::Year, 65536 + 2004, length), DateConversionError);
}

// Counted from Easter Sunday, the holidays are the Monday (+1), Ascension (+39) and Pentecost
// (+49). For 20 April 2003 these are 21 April, 29 May and 8 June. Easter Sunday itself and the day
// after Pentecost don't count.
TEST(Holidays, EasterBasedDaysOverManyYears) {
    const struct {
        int y, m, d;
    } easters[] = {{2003, 4, 20}, {2004, 4, 11}, {2008, 3, 23}, {2011, 4, 24}, {2019, 4, 21},
                   {2024, 3, 31}, {2038, 4, 25}, {1583, 4, 10}, {1900, 4, 15}, {2000, 4, 23}};
    for (const auto& e : easters) {
        const TDateTime easter =
            BuildDate(static_cast<std::uint16_t>(e.y), static_cast<std::uint16_t>(e.m),
                      static_cast<std::uint16_t>(e.d));
        SCOPED_TRACE(e.y);
        EXPECT_TRUE(IsHoliday(easter + 1));
        EXPECT_TRUE(IsHoliday(easter + 39));
        EXPECT_TRUE(IsHoliday(easter + 49));
        EXPECT_FALSE(IsHoliday(easter));
        EXPECT_FALSE(IsHoliday(easter + 50));
        EXPECT_FALSE(IsHoliday(easter + 1.5));  // a time of day never matches
    }
}

TEST(Holidays, FixedDatesReadDayFirst) {
    for (const int year : {1900, 2003, 2008, 2026}) {
        const auto y = static_cast<std::uint16_t>(year);
        // Pairs are day, then month. The first one spells out its type so that the bare braces
        // after it can convert to it.
        for (const auto& [d, m] : {std::pair{1, 1},
                                   {1, 5},
                                   {5, 5},
                                   {8, 5},
                                   {14, 7},
                                   {15, 8},
                                   {1, 11},
                                   {11, 11},
                                   {25, 12}}) {
            EXPECT_TRUE(IsHoliday(
                BuildDate(y, static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(d))))
                << year << "-" << m << "-" << d;
        }
        EXPECT_FALSE(IsHoliday(BuildDate(y, 7, 13)));
        EXPECT_FALSE(IsHoliday(BuildDate(y, 12, 26)));
    }
    EXPECT_FALSE(IsHoliday(BuildDate(2003, 1, 5)));  // not "01/05/" read month first
    EXPECT_FALSE(IsHoliday(BuildDate(2003, 6, 9)));  // Whit Monday is not one
    // Two rules meet on this day: Easter 2008 is 23 March, and 39 days later is 1 May, already a
    // fixed holiday.
    EXPECT_TRUE(IsHoliday(BuildDate(2008, 5, 1)));   // Ascension on 1 May
}
