// What a month grid paints: header and week column, holidays, today's red
// circle, the lime circle of days with records and the highlighted cell.
#include <QPalette>
#include <QTest>

#include "GridFixture.h"

namespace {

using PaintTest = GridFixture;

// The strip along the left edge of a cell, at mid-height, where an inscribed
// ellipse's outline passes and no digit is drawn.
QRect LeftEdge(const QRect& cell) { return QRect(cell.left(), cell.center().y() - 2, 3, 5); }

// The middle of a cell, where the digits are.
QRect Middle(const QRect& cell) { return cell.adjusted(5, 3, -5, -3); }

TEST_F(PaintTest, HeaderAndWeekColumnAreSolidBlackWithWhiteText) {
    auto grid = makeGrid();
    const QImage image = shot(*grid);
    for (int col = 0; col < 8; ++col) {
        SCOPED_TRACE(col);
        const QRect cell = grid->cellRect(col, 0);
        // Black in two opposite corners shows that the fill reaches the edges of the cell, and the
        // white pixels are the label.
        EXPECT_TRUE(IsBlack(image.pixelColor(cell.topLeft())));
        EXPECT_TRUE(IsBlack(image.pixelColor(cell.bottomRight())));
        EXPECT_GT(countPixels(image, cell, IsWhite), 0);
    }
    // The week number depends on the day in column 4 of its row. Row 4 has 3 * 7 + 4 = 25, but row
    // 5 would need day 32, so from there on each pixel of the cell must be black.
    for (int row = 1; row < 7; ++row) {
        SCOPED_TRACE(row);
        const QRect cell = grid->cellRect(7, row);
        const int black = countPixels(image, cell, IsBlack);
        const int white = countPixels(image, cell, IsWhite);
        EXPECT_TRUE(IsBlack(image.pixelColor(cell.topLeft())));
        // Rows 5 and 6 hold no column-4 day in July 2003: no number, still black.
        if (row >= 5) {
            EXPECT_EQ(black, cell.width() * cell.height());
        } else {
            EXPECT_GT(white, 0);
        }
    }
}

TEST_F(PaintTest, HolidayDigitsAreRed) {
    auto grid = makeGrid();
    const QImage image = shot(*grid);
    EXPECT_GT(countPixels(image, Middle(cellOfDay(*grid, 14)), IsRed), 0);  // 14 July
    EXPECT_EQ(countPixels(image, Middle(cellOfDay(*grid, 15)), IsRed), 0);
    // Dark pixels on the 15th prove that its digits were drawn, so the lack of red is not just a
    // lack of text. Pure red has a lightness of 127 and would not count as dark here.
    EXPECT_GT(countPixels(image, Middle(cellOfDay(*grid, 15)),
                          [](QColor c) { return c.lightness() < 100; }),
              0);
}

TEST_F(PaintTest, TodayIsCircledInRedInItsMonthOfAnyYear) {
    struct Case {
        const char* what;
        TDateTime shown;
        bool showCurrentDay;
        bool circled;
    };
    // Only the month and the day are compared with the clock, so 10 July 2005 is circled as well.
    // The date shown is the 1st, which keeps the current cell's highlight away from the cell under
    // test.
    const Case cases[] = {
        {"this month", BuildDate(2003, 7, 1), true, true},
        {"same month, other year", BuildDate(2005, 7, 1), true, true},
        {"other month", BuildDate(2003, 8, 1), true, false},
        {"switched off", BuildDate(2003, 7, 1), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto grid = makeGrid(c.shown);
        grid->setShowCurrentDay(c.showCurrentDay);
        const QImage image = shot(*grid);
        EXPECT_EQ(countPixels(image, LeftEdge(cellOfDay(*grid, 10)), IsRed) > 0, c.circled);
        // The next day is the control: it must have no red outline in any of the cases.
        EXPECT_EQ(countPixels(image, LeftEdge(cellOfDay(*grid, 11)), IsRed), 0);
    }
}

TEST_F(PaintTest, HolidayThatIsTodayHasRedTextInsideTheRedCircle) {
    // The clock moves to 14 July so that a single cell is both today and a holiday. The left edge
    // shows the circle and the middle shows the digits, so each red is checked on its own.
    clock.set(2003, 7, 14, 8);
    auto grid = makeGrid();
    const QImage image = shot(*grid);
    const QRect cell = cellOfDay(*grid, 14);
    EXPECT_GT(countPixels(image, LeftEdge(cell), IsRed), 0);
    EXPECT_GT(countPixels(image, Middle(cell), IsRed), 0);
}

TEST_F(PaintTest, DaysWithRecordsAreCircledInLime) {
    // The three lines cover a dated record, a record on today's date and a line that only holds a
    // compact key. All three mark their day, though the last would give no hint.
    lines.add("03/07/12 15H  dentiste");
    lines.add("03/07/10 09H  aujourd'hui");
    lines.add("   030721 line holding a compact key");
    auto grid = makeGrid();
    const QImage image = shot(*grid);
    EXPECT_GT(countPixels(image, LeftEdge(cellOfDay(*grid, 12)), IsLime), 0);
    EXPECT_EQ(countPixels(image, LeftEdge(cellOfDay(*grid, 13)), IsLime), 0);
    EXPECT_GT(countPixels(image, LeftEdge(cellOfDay(*grid, 21)), IsLime), 0);
    // Today with a record: the red circle under the lime one, both visible.
    const QRect today = cellOfDay(*grid, 10);
    // The whole cell is counted here, not just its left edge, because the lime outline lies over
    // the red one and may hide it at that spot.
    EXPECT_GT(countPixels(image, today, IsLime), 0);
    EXPECT_GT(countPixels(image, today, IsRed), 0);
}

TEST_F(PaintTest, LimeCircleFollowsTheTwoDigitYear) {
    lines.add("03/07/12 15H  dentiste");
    struct Case {
        int year;
        bool marked;
    };
    // Records store the year as two digits, so "03" matches both 2003 and 2103, while 2004 looks
    // for "04" and finds nothing.
    for (const Case c : {Case{2003, true}, Case{2004, false}, Case{2103, true}}) {
        SCOPED_TRACE(c.year);
        auto grid = makeGrid(BuildDate(c.year, 7, 1));
        const QImage image = shot(*grid);
        EXPECT_EQ(countPixels(image, LeftEdge(cellOfDay(*grid, 12)), IsLime) > 0, c.marked);
    }
}

TEST_F(PaintTest, NoListOrEmptyListMeansNoLimeCircles) {
    auto grid = makeGrid();
    EXPECT_EQ(countPixels(shot(*grid), grid->rect(), IsLime), 0);
    lines.add("03/07/12 15H  dentiste");
    // The list now has a record for the month shown, but the source returns null, so nothing may
    // be circled.
    grid->setRecordSource([] { return nullptr; });
    EXPECT_EQ(countPixels(shot(*grid), grid->rect(), IsLime), 0);
}

TEST_F(PaintTest, CurrentCellHighlightFollowsSelectionAndFocus) {
    // This test builds its own window because it needs a second widget to hold the focus. The
    // window is declared first, so its children on the stack are destroyed before it and it never
    // deletes them.
    QWidget window;
    QWidget elsewhere(&window);
    elsewhere.setFocusPolicy(Qt::StrongFocus);
    TCalendrier grid(&window);
    grid.setGeometry(0, 20, 180, 120);
    grid.setCalendardate(BuildDate(2003, 7, 15));
    window.show();
    window.activateWindow();
    // A widget has keyboard focus only in an active window, so without this wait the focused cases
    // could not be set up.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QColor highlight = grid.palette().color(QPalette::Highlight);
    const QColor base = grid.palette().color(QPalette::Base);
    // If the palette used one colour for both, the cases could not tell a highlighted cell from a
    // plain one.
    ASSERT_NE(highlight, base);

    struct Case {
        const char* what;
        bool focused;
        bool drawFocusSelected;
        bool cleared;
        QColor expected;
    };
    const Case cases[] = {
        {"laid out, no focus", false, false, false, highlight},
        {"cleared, no focus", false, false, true, base},
        {"focused", true, false, false, base},
        {"focused, drawn selected", true, true, false, highlight},
        {"focused, drawn selected, cleared", true, true, true, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.focused) {
            grid.setFocus();
        } else {
            elsewhere.setFocus();
        }
        // Confirms that the focus really moved, since a wrong focus would make the colours below
        // meaningless.
        ASSERT_EQ(grid.hasFocus(), c.focused);
        GridOptions options = grid.options();
        options.setFlag(goDrawFocusSelected, c.drawFocusSelected);
        grid.setOptions(options);
        // The previous case may have cleared the selection, and a layout puts it back on the 15th.
        // The clearing for this case has to come afterwards, or the layout would undo it.
        grid.RefreshLayout();
        if (c.cleared) grid.setSelection(NoSelection);
        const QImage image = grid.grab().toImage();
        const QRect cell = cellOfDay(grid, 15);
        // Two pixels in from the corner lies inside the one-pixel frame and short of the digits,
        // so this samples the plain background.
        EXPECT_EQ(image.pixelColor(cell.left() + 2, cell.top() + 2), c.expected);
        // The focused current cell carries a dotted frame along its edge.
        const QRect topEdge(cell.left(), cell.top(), cell.width(), 1);
        const int framed = countPixels(image.convertToFormat(QImage::Format_RGB32), topEdge,
                                       [&](QColor p) { return p != c.expected; });
        // Along the top edge, any pixel that differs from the background belongs to the dotted
        // frame. It needs both the focus and a current cell, so clearing the selection removes it
        // even when the grid has the focus.
        EXPECT_EQ(framed > 0, c.focused && !c.cleared);
    }
}

TEST_F(PaintTest, EnlargedGridDrawsItsCirclesAsThickForTheCell) {
    lines.add("03/07/12 15H  dentiste");
    // Red pixels in today's cell, lime in the 12th's.
    const auto inks = [this](TCalendrier& grid) {
        const QImage image = shot(grid);
        return std::pair{countPixels(image, cellOfDay(grid, 10), IsRed),
                         countPixels(image, cellOfDay(grid, 12), IsLime)};
    };
    auto small = makeGrid();
    const auto [red, lime] = inks(*small);
    auto large = makeGrid();
    // The widget and its scale double together; a larger widget alone would lengthen the outlines
    // but not show that the pen follows the scale.
    large->resize(360, 240);
    large->setScale(2.0);
    const auto [largeRed, largeLime] = inks(*large);
    // Twice the pen along twice the outline: four times the ink, where the
    // pen of the layout's size would give twice.
    EXPECT_GE(largeRed, 3 * red);
    EXPECT_GE(largeLime, 3 * lime);
}

}  // namespace
