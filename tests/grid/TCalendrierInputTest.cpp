// Clicks, keys, double-clicks and focus on a month grid.
#include <QSignalSpy>
#include <QTest>

#include "GridFixture.h"

namespace {

using InputTest = GridFixture;

// July 2003 with weeks on Monday: the 1st is in column 1 of row 1, the 31st in
// column 3 of row 5; row 6 is empty.
TEST_F(InputTest, LeftClickRuleChangesTheDateOnlyOnAnotherDay) {
    struct Case {
        const char* what;
        int col, row;
        int day;      // the grid's day afterwards
        int changes;  // OnChange calls
    };
    // With a shift of 0 in July 2003, cell (1, 3) holds 2 * 7 + 1 = 15. Cell (4, 5) would be 4 * 7
    // + 4 = 32, past the month's end, so it is empty like (0, 1), which would be day 0.
    const Case cases[] = {
        {"another day", 1, 3, 15, 1},
        {"the day held", 3, 2, 10, 0},
        {"header cell", 2, 0, 10, 0},
        {"week cell", 7, 3, 10, 0},
        {"empty cell before the 1st", 0, 1, 10, 0},
        {"empty cell after the 31st", 4, 5, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new grid for each case keeps a date changed by one click out of the next.
        auto grid = makeGrid();
        countChanges(*grid);
        QSignalSpy clicks(grid.get(), &DrawGrid::clicked);
        QTest::mouseClick(grid.get(), Qt::LeftButton, {}, grid->cellRect(c.col, c.row).center());
        // The click is signalled for cells without a day too, so a listener cannot take it as a
        // sign that the date changed.
        EXPECT_EQ(clicks.count(), 1);
        EXPECT_EQ(grid->Day(), c.day);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(grid->Month(), 7);
        // The current cell follows the pointer even where the date stays.
        const GridCell expected =
            c.changes ? CellOfDay(c.day, grid->FirstDayShift()) : GridCell{c.col, c.row};
        EXPECT_EQ(grid->col(), expected.col);
        EXPECT_EQ(grid->row(), expected.row);
    }
}

TEST_F(InputTest, ClickNotificationComesBeforeTheNewDate) {
    auto grid = makeGrid();
    int dayAtClick = 0;
    // The handler notes the day held while the signal is being delivered. It must still be the
    // 10th: the date moves to the 20th only after the listeners have run.
    QObject::connect(grid.get(), &DrawGrid::clicked, grid.get(), [&] { dayAtClick = grid->Day(); });
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, dayCenter(*grid, 20));
    EXPECT_EQ(dayAtClick, 10);
    EXPECT_EQ(grid->Day(), 20);
}

TEST_F(InputTest, RightClickTakesFocusButLeavesTheCurrentCell) {
    auto grid = makeGrid();
    activate(*grid);
    // The grid gives up focus first, so that the right click is what brings it back. The cleared
    // selection would likewise reveal a moved cell or a new layout.
    grid->clearFocus();
    grid->setSelection(NoSelection);
    countChanges(*grid);
    QSignalSpy entered(grid.get(), &DrawGrid::focusEntered);
    QTest::mouseClick(grid.get(), Qt::RightButton, {}, dayCenter(*grid, 20));
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(grid->selection(), NoSelection);
    EXPECT_EQ(grid->Day(), 10);
    EXPECT_EQ(changes, 0);
}

TEST_F(InputTest, FocusEnterAndExitAreSignalled) {
    auto grid = makeGrid();
    // A child of the grid serves as the other focus holder, tucked into the frame's corner where
    // it covers no day. Declared after the grid, it is destroyed first; otherwise the grid would
    // try to delete an object living on the stack.
    QWidget other(grid.get());
    other.setFocusPolicy(Qt::StrongFocus);
    other.setGeometry(0, 0, 2, 2);
    other.show();
    activate(*grid);
    other.setFocus();
    ASSERT_TRUE(other.hasFocus());
    // The spies are created once focus is on the other widget, so the focus changes made while
    // activating are not counted.
    QSignalSpy entered(grid.get(), &DrawGrid::focusEntered);
    QSignalSpy exited(grid.get(), &DrawGrid::focusExited);
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, dayCenter(*grid, 3));
    EXPECT_TRUE(grid->hasFocus());
    other.setFocus();
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(exited.count(), 1);
    // The test has to stop here if the signal did not arrive, since first() on an empty spy is
    // undefined.
    ASSERT_EQ(entered.count(), 1);
    EXPECT_EQ(entered.first().at(0).value<QObject*>(), grid.get());
}

TEST_F(InputTest, DoubleClickArrivesWithTheClickedDayAlreadySet) {
    auto grid = makeGrid();
    // Filled in by the double-click handler. A listener that opens the clicked day can read it
    // from the grid, because the first click of the pair has already moved the date.
    int dayAtDoubleClick = 0;
    QObject::connect(grid.get(), &DrawGrid::doubleClicked, grid.get(),
                     [&] { dayAtDoubleClick = grid->Day(); });
    // The pair's first click, then the double-click itself.
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, dayCenter(*grid, 22));
    QTest::mouseDClick(grid.get(), Qt::LeftButton, {}, dayCenter(*grid, 22));
    EXPECT_EQ(dayAtDoubleClick, 22);
}

TEST_F(InputTest, ArrowKeysMoveTheCurrentCellAndClick) {
    auto grid = makeGrid();
    activate(*grid);
    countChanges(*grid);
    // From (3, 2) the keys go to (4, 2), (4, 3) and (3, 3), days 11, 18 and 17. Each arrow acts
    // like a click on the cell it reaches, so each one changes the date once.
    QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(grid->Day(), 11);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(grid->Day(), 18);
    QTest::keyClick(grid.get(), Qt::Key_Left);
    EXPECT_EQ(grid->Day(), 17);
    EXPECT_EQ(changes, 3);
    // Into the week column: the cell moves, the date stays.
    QTest::keyClick(grid.get(), Qt::Key_End);
    EXPECT_EQ(grid->col(), 7);
    EXPECT_EQ(grid->Day(), 17);
    // The edges hold the cell inside the grid.
    for (int i = 0; i < 10; ++i) QTest::keyClick(grid.get(), Qt::Key_Up);
    // The column is still that of the week numbers, so none of these moves meets a day and the
    // count of changes stays at 3.
    EXPECT_EQ(grid->row(), 0);
    EXPECT_EQ(changes, 3);
}

TEST_F(InputTest, KeyboardAfterNoSelectionStartsInTheGrid) {
    auto grid = makeGrid();
    activate(*grid);
    grid->setSelection(NoSelection);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    // With nothing selected, the first arrow only enters the grid at its top left corner, whatever
    // its direction. Down then reaches the blank cell (0, 1), and Right reaches (1, 1), which is 1
    // July.
    EXPECT_EQ(grid->selection(), (GridRect{0, 0, 0, 0}));
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(grid->Day(), 1);
}

TEST_F(InputTest, ReturnOrF2OpensOnlyAHighlightedDay) {
    struct Case {
        const char* what;
        int key;
        GridRect selection;
        int opens;
    };
    // July 2003, weeks on Monday: the 10th is at (3, 2).
    const Case cases[] = {
        {"Return on a day", Qt::Key_Return, {3, 2, 3, 2}, 1},
        {"keypad Enter on a day", Qt::Key_Enter, {3, 2, 3, 2}, 1},
        {"F2 on a day", Qt::Key_F2, {3, 2, 3, 2}, 1},
        {"nothing highlighted", Qt::Key_Return, NoSelection, 0},
        {"header cell", Qt::Key_Return, {2, 0, 2, 0}, 0},
        {"week cell", Qt::Key_F2, {7, 2, 7, 2}, 0},
        {"blank cell", Qt::Key_Return, {0, 1, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto grid = makeGrid();
        activate(*grid);
        // Setting the selection moves the highlight but not the date, so the grid holds the 10th
        // in every case. What decides is therefore the highlighted cell: with the header or a
        // blank cell highlighted, the held day does not open.
        grid->setSelection(c.selection);
        // Counting and spying begin after the selection is in place, so only the effects of the
        // key are measured.
        countChanges(*grid);
        QSignalSpy opens(grid.get(), &TCalendrier::dayOpenRequested);
        QTest::keyClick(grid.get(), static_cast<Qt::Key>(c.key));
        EXPECT_EQ(opens.count(), c.opens);
        // The key moves nothing.
        EXPECT_EQ(grid->selection(), c.selection);
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(InputTest, ReturnOpensTheDayTheArrowsReached) {
    auto grid = makeGrid();
    activate(*grid);
    int dayAtOpen = 0;
    QObject::connect(grid.get(), &TCalendrier::dayOpenRequested, grid.get(),
                     [&] { dayAtOpen = grid->Day(); });
    // Down moves from the 10th to the 17th, and the date must already have followed when Return
    // asks for the day to be opened.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QTest::keyClick(grid.get(), Qt::Key_Return);
    EXPECT_EQ(dayAtOpen, 17);
}

}  // namespace
