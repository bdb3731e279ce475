// The grid's date, its layout and its size.
#include "GridFixture.h"
#include "core/AgendaError.h"

namespace {

using DateTest = GridFixture;

// Reads the current cell as column then row, the order in which GridCell is filled throughout
// these tests.
GridCell CurrentCell(const TCalendrier& grid) { return GridCell{grid.col(), grid.row()}; }

// Googletest's comparison macros look operators up from inside their own namespace and can miss
// one declared here, so cells are compared inside EXPECT_TRUE. A braced GridCell in such a macro
// needs a second pair of parentheses, or the preprocessor splits it at its comma.
bool operator==(const GridCell& a, const GridCell& b) { return a.col == b.col && a.row == b.row; }

TEST_F(DateTest, NewGridShowsTodayFromTheClockWeeksOnMonday) {
    // The clock is set before the grid is built, since a new grid takes its date from the clock at
    // that moment. One minute before midnight on a leap day, the date must still be the 29th.
    clock.set(2004, 2, 29, 23, 59);
    TCalendrier grid;
    EXPECT_EQ(grid.calendardate(), BuildDate(2004, 2, 29));
    EXPECT_EQ(grid.StartOfWeek(), 1);
    EXPECT_TRUE(grid.ShowCurrentDay());
    EXPECT_FALSE(grid.ReadOnly());
    EXPECT_EQ(grid.options(),
              goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    // 1 February 2004 is a Sunday: day 29 is the last Sunday, column 6 of row 5.
    EXPECT_EQ(grid.FirstDayShift(), -5);
    // A cell holds day (row - 1) * 7 + col + FirstDayShift. Here (5 - 1) * 7 + 6 - 5 = 29. Row 0
    // is the header and column 7 the week column, so days use rows 1 to 6 and columns 0 to 6.
    EXPECT_TRUE((CurrentCell(grid) == GridCell{6, 5}));
    EXPECT_EQ(grid.selection(), (GridRect{6, 5, 6, 5}));
    EXPECT_EQ(grid.CellLabel(0, 0), "lun.");
    EXPECT_EQ(grid.CellLabel(6, 0), "dim.");
    EXPECT_EQ(grid.CellLabel(7, 0), "sem.");
    EXPECT_EQ(grid.ColCount(), 8);
    EXPECT_EQ(grid.RowCount(), 7);
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(grid.fixedRows(), 0);
}

TEST_F(DateTest, MainWindowSizeGivesCellsOf21By15) {
    TCalendrier grid;
    EXPECT_EQ(grid.size(), QSize(320, 120));
    // The frame takes 2 pixels on each side, leaving 176 by 116. Eight columns get 176 / 8 = 22
    // pixels each, seven rows 116 / 7 = 16 rounded down; one pixel of each goes to the grid line,
    // hence 21 by 15.
    grid.resize(180, 120);
    grid.show();
    EXPECT_EQ(grid.contentsRect().size(), QSize(176, 116));
    EXPECT_EQ(grid.defaultColWidth(), 21);
    EXPECT_EQ(grid.DefaultRowHeight(), 15);
    EXPECT_EQ(grid.cellRect(1, 1), QRect(2 + 22, 2 + 16, 21, 15));
    // Pointer positions map to cells, outside to (-1, -1).
    EXPECT_EQ(grid.mouseCoord(2 + 22 + 5, 2 + 16 + 5), QPoint(1, 1));
    // x = 1 lies in the left frame and y = 118 in the bottom one, so neither point belongs to a
    // cell.
    EXPECT_EQ(grid.mouseCoord(1, 50), QPoint(-1, -1));
    EXPECT_EQ(grid.mouseCoord(60, 118), QPoint(-1, -1));
}

TEST_F(DateTest, WritingTheDateAlwaysLaysOutAndNotifies) {
    auto grid = makeGrid();
    countChanges(*grid);
    // Clearing the selection makes a layout visible: only a new layout puts the highlight back on
    // the held day. The date written next is the one already held, and it still lays out and
    // counts as one change.
    grid->setSelection(NoSelection);
    grid->setCalendardate(grid->calendardate());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(grid->selection(), (GridRect{3, 2, 3, 2}));  // 10 July 2003

    grid->setDate(BuildDate(2003, 3, 31));
    EXPECT_EQ(changes, 2);
    // 1 March 2003 is a Saturday, column 5, so the shift is 1 - 5 = -4. Day 31 then needs the
    // sixth week: (6 - 1) * 7 + 0 - 4 = 31.
    EXPECT_EQ(grid->FirstDayShift(), -4);
    EXPECT_TRUE((CurrentCell(*grid) == GridCell{0, 6}));
}

TEST_F(DateTest, DatePartWritesFollowTheRangeRules) {
    struct Case {
        const char* what;
        TDateTime start;
        // A pointer to the setter lets one table drive the day, month and year writes through the
        // same checks.
        void (TCalendrier::*write)(int);
        int value;
        TDateTime expected;
        int changes;
    };
    const TDateTime april30 = BuildDate(2003, 4, 30);
    // Values out of range and values already held are ignored without an exception or a
    // notification. An accepted write changes one part of the date and notifies once.
    const Case cases[] = {
        {"day 0", april30, &TCalendrier::setDay, 0, april30, 0},
        {"day 31 in April", april30, &TCalendrier::setDay, 31, april30, 0},
        {"same day", april30, &TCalendrier::setDay, 30, april30, 0},
        {"day 2", april30, &TCalendrier::setDay, 2, BuildDate(2003, 4, 2), 1},
        {"month 13", april30, &TCalendrier::setMonth, 13, april30, 0},
        {"month 6", april30, &TCalendrier::setMonth, 6, BuildDate(2003, 6, 30), 1},
        {"same year", april30, &TCalendrier::setYear, 2003, april30, 0},
        {"year 1999", april30, &TCalendrier::setYear, 1999, BuildDate(1999, 4, 30), 1},
        {"year -1", april30, &TCalendrier::setYear, -1, april30, 0},
    };
    auto grid = makeGrid(april30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid->setCalendardate(c.start);
        // Counting starts after the start date is written, because that write notifies too and
        // would add one to each case.
        countChanges(*grid);
        (grid.get()->*c.write)(c.value);
        EXPECT_EQ(grid->calendardate(), c.expected);
        EXPECT_EQ(changes, c.changes);
        // Whether the write was taken or ignored, the current cell must be that of the day now
        // held.
        const GridCell cell = CellOfDay(grid->Day(), grid->FirstDayShift());
        EXPECT_TRUE(CurrentCell(*grid) == cell);
    }
}

TEST_F(DateTest, MonthLackingTheDayThrowsAndKeepsEverything) {
    auto grid = makeGrid(BuildDate(2004, 1, 31));
    grid->setCol(7);  // somewhere else than the day's cell
    const GridRect selection = grid->selection();
    const int shift = grid->FirstDayShift();
    countChanges(*grid);
    // February is a valid month, but 31 February is no date, so the setter throws where month 13
    // would be ignored. The selection stays in the week column, which shows that no layout ran
    // before the exception.
    EXPECT_THROW(grid->setMonth(2), DateConversionError);
    EXPECT_EQ(grid->calendardate(), BuildDate(2004, 1, 31));
    EXPECT_EQ(grid->selection(), selection);
    EXPECT_EQ(grid->FirstDayShift(), shift);
    EXPECT_EQ(changes, 0);

    // The day goes down to 1 first, because moving from 31 January straight to February throws.
    grid->setDay(1);
    grid->setMonth(2);
    grid->setDay(29);  // a leap February holds the 29th, a common one not
    EXPECT_THROW(grid->setYear(2003), DateConversionError);
    EXPECT_EQ(grid->calendardate(), BuildDate(2004, 2, 29));
}

TEST_F(DateTest, StartOfWeekLaysOutOnlyWhenItChanges) {
    auto grid = makeGrid();
    countChanges(*grid);
    grid->setSelection(NoSelection);
    // Weeks already start on Monday, so this write does nothing and the cleared selection stays
    // cleared.
    grid->setStartOfWeek(1);
    EXPECT_EQ(grid->selection(), NoSelection);

    grid->setStartOfWeek(0);
    EXPECT_EQ(grid->CellLabel(0, 0), "dim.");
    EXPECT_EQ(grid->CellLabel(1, 0), "lun.");
    EXPECT_EQ(grid->FirstDayShift(), -1);  // 1 July 2003 is a Tuesday
    // With Sunday first, 1 July falls in column 2, and 1 - 2 gives the shift of -1. Day 10 is then
    // (2 - 1) * 7 + 4 - 1, column 4 of row 2.
    EXPECT_EQ(grid->selection(), (GridRect{4, 2, 4, 2}));
    EXPECT_EQ(changes, 0);
}

TEST_F(DateTest, ShowCurrentDayWriteLaysOutWithoutNotifying) {
    auto grid = makeGrid();
    countChanges(*grid);
    grid->setSelection(NoSelection);
    // The value is already true, yet the write lays out again, unlike StartOfWeek, which ignores
    // an equal value.
    grid->setShowCurrentDay(true);
    EXPECT_EQ(grid->selection(), (GridRect{3, 2, 3, 2}));
    EXPECT_EQ(changes, 0);
}

// A grid that replaces the leap-year rule gets every month length from it.
class NoLeapCalendrier : public TCalendrier {
  public:
    bool IsLeap(int) const override { return false; }
};

TEST_F(DateTest, OverriddenLeapRuleDrivesMonthLengths) {
    NoLeapCalendrier grid;
    grid.setCalendardate(BuildDate(2004, 2, 1));
    EXPECT_EQ(grid.CurrentMonthLength(), 28);
    EXPECT_EQ(grid.MonthLength(2004, 4), 30);
    // 2004 is a leap year, so the standard rule would accept day 29. Under the override February
    // has 28 days, the write is ignored and the day stays 1.
    grid.setDay(29);  // beyond the month this grid believes in
    EXPECT_EQ(grid.Day(), 1);
    // CellOfDay only computes a position, even for a day the month lacks; the grid must leave that
    // cell blank.
    const GridCell last = CellOfDay(29, grid.FirstDayShift());
    EXPECT_EQ(grid.CellLabel(last.col, last.row), "");
}

}  // namespace
