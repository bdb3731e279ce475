// A main window that grows: the months scale with its size, the zoom keys
// step it, a large system font opens it larger, and it stays on the screen.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "core/Calendar.h"
#include "grid/LayoutFont.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "ui/DayEditorGrid.h"
#include "ui/TFormJour.h"
#include "ui/WindowScale.h"

namespace {

QSize DayCell(const TCalendrier* grid) { return grid->cellRect(3, 3).size(); }

void PressZoom(TForm1& form, QKeyCombination key) {
    QTest::keyClick(&form, key.key(), key.keyboardModifiers());
}

TEST_F(MainWindowFixture, MonthsScaleWithTheWindow) {
    TForm1& form = openShown();
    const QSize cell = DayCell(monthGrid(1));
    ASSERT_EQ(cell, QSize(21, 15));

    // Exactly twice 720 x 414. The months take the new size through the event loop, hence the wait
    // before measuring.
    form.resize(1440, 828);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.months->size() == QSize(1440, 828); }));
    EXPECT_EQ(form.months->scale(), 2.0);
    // The first and last months are opposite corners of the layout: month 12 is row 2, column 3,
    // so its label sits at (1080, 552).
    for (int month : {1, 12}) {
        SCOPED_TRACE(month);
        const int row = (month - 1) / 4;
        const int col = (month - 1) % 4;
        EXPECT_EQ(form.months->label(month)->geometry(), QRect(col * 360, row * 276, 360, 36));
        EXPECT_EQ(monthGrid(month)->geometry(), QRect(col * 360, row * 276 + 36, 360, 240));
        // Not the old cell doubled, which would be 42 x 30: the expected cell is 43 x 32.
        EXPECT_EQ(DayCell(monthGrid(month)), QSize(43, 32));
        EXPECT_EQ(monthGrid(month)->font().pointSizeF(), 16.0);
        EXPECT_EQ(form.months->label(month)->font().pointSizeF(), 22.0);
        EXPECT_EQ(monthGrid(month)->scale(), 2.0);
    }
    // A wide window grows as far as its height lets the text grow.
    form.resize(1440, 414);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.months->size() == QSize(1440, 414); }));
    // The width alone would allow 1440 / 720 = 2, but the height gives 414 / 414 = 1, and the
    // smaller ratio wins.
    EXPECT_EQ(form.months->scale(), 1.0);
    EXPECT_EQ(monthGrid(1)->font().pointSize(), 8);
    EXPECT_EQ(DayCell(monthGrid(1)).height(), 15);

    // Back at the default size, the layout's sizes exactly.
    form.resize(720, 414);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.months->size() == QSize(720, 414); }));
    EXPECT_EQ(DayCell(monthGrid(1)), cell);
    EXPECT_EQ(form.months->label(6)->geometry(), QRect(180, 138, 180, 18));
    EXPECT_EQ(monthGrid(6)->geometry(), QRect(180, 156, 180, 120));
    EXPECT_EQ(form.months->label(6)->font().pointSize(), 11);
}

TEST_F(MainWindowFixture, MaximizedWindowHasLargerMonths) {
    TForm1& form = openShown();
    form.showMaximized();
    // The maximized size depends on the screen, so the checks here only ask for more than the
    // default.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.months->width() > 720; }));
    EXPECT_GT(DayCell(monthGrid(7)).width(), 21);
    EXPECT_GT(DayCell(monthGrid(7)).height(), 15);
    EXPECT_GT(monthGrid(7)->font().pointSizeF(), 8.0);
    // Ctrl+0 takes it back to its normal size.
    PressZoom(form, Qt::CTRL | Qt::Key_0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isMaximized(); }));
    EXPECT_EQ(form.size(), QSize(720, 414));
}

TEST_F(MainWindowFixture, ZoomKeysGrowWithinTheScreenAndComeBack) {
    TForm1& form = openShown();
    const QRect screen = form.screen()->availableGeometry();
    PressZoom(form, Qt::CTRL | Qt::Key_Plus);
    // The test screen is 800 pixels wide: the first step (900) is held to it.
    EXPECT_GT(form.width(), 720);
    EXPECT_LE(form.width(), screen.width());
    EXPECT_EQ(form.months->size(), form.size());
    EXPECT_GT(DayCell(monthGrid(1)).width(), 21);
    // frameGeometry() includes the title bar and borders, so the decorations must fit on the
    // screen too.
    EXPECT_TRUE(screen.contains(form.frameGeometry()));
    PressZoom(form, Qt::CTRL | Qt::Key_Minus);
    EXPECT_EQ(form.size(), QSize(720, 414));
    // A second step down changes nothing: the default size is the floor.
    PressZoom(form, Qt::CTRL | Qt::Key_Minus);
    EXPECT_EQ(form.size(), QSize(720, 414));
    // On many keyboards plus shares a key with equals, so Ctrl and that key without Shift must
    // also enlarge.
    PressZoom(form, Qt::CTRL | Qt::Key_Equal);
    EXPECT_GT(form.width(), 720);
    PressZoom(form, Qt::CTRL | Qt::Key_0);
    EXPECT_EQ(form.size(), QSize(720, 414));
    EXPECT_EQ(DayCell(monthGrid(1)), QSize(21, 15));
}

TEST_F(MainWindowFixture, LargeSystemFontOpensTheWindowLarger) {
    const QFont saved = QApplication::font();
    QFont large = saved;
    // 13 pixels against the usual 12: one and a twelfth, which the test screen holds.
    large.setPixelSize(13);
    QApplication::setFont(large);
    TForm1& form = open();
    // Restored before any check, so a failure cannot leave the large font to later tests; the
    // window keeps the size it chose on opening.
    QApplication::setFont(saved);
    // 720 x 13 / 12 is 780, and 414 x 13 / 12 is 448.5, cut to 448.
    EXPECT_EQ(form.size(), QSize(780, 448));
    EXPECT_GT(DayCell(monthGrid(1)).width(), 21);
    EXPECT_GT(monthGrid(1)->font().pointSizeF(), 8.5);
    // The usual font leaves the layout alone.
    EXPECT_EQ(SystemFontScale(), 1.0);
}

TEST_F(MainWindowFixture, DayEditorFollowsTheMonthsScale) {
    TForm1& form = openShown();
    form.resize(1080, 621);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.months->scale() == 1.5; }));
    // Both start at values the final checks reject, so the test fails if the editor never opened
    // and the callback did not run.
    QSize editorSize;
    int rowHeight = 0;
    clickDay(3, 10);
    useEditor([&](TFormJour& editor) {
        editorSize = editor.size();
        rowHeight = editor.StringGrid1->rowHeight(0);
        EXPECT_EQ(editor.font().pointSizeF(), 12.0);
        EXPECT_EQ(editor.Panel1->height(), 53);
        EXPECT_EQ(editor.ButtonAcquiter->geometry(), QRect(6, 6, 173, 38));
        // At (618, 264) it would pass the test screen's edges (800 x 800).
        EXPECT_EQ(editor.pos(), QPoint(189, 246));
    });
    // The layout's 407 x 353 times 1.5 is 610.5 x 529.5, here rounded up.
    EXPECT_EQ(editorSize, QSize(611, 530));
    EXPECT_EQ(rowHeight, 24);
}

TEST(DayEditorScale, LayoutSizeStillPlacedOnTheScreen) {
    TFormJour editor;
    editor.setScale(1.0);
    EXPECT_EQ(editor.size(), QSize(407, 353));
    // At (412, 176) its right edge would be at 819 on the 800-pixel test screen.
    EXPECT_EQ(editor.pos(), QPoint(393, 176));
}

TEST(DayEditorScale, HeldToWhatTheScreenHolds) {
    TFormJour editor;
    // Unlimited, this would be 1221 x 1059. The editor must shrink to the screen but still come
    // out wider than at scale 1.
    editor.setScale(3.0);
    const QRect screen = editor.screen()->availableGeometry();
    EXPECT_LE(editor.width(), screen.width());
    EXPECT_LE(editor.height(), screen.height());
    EXPECT_GT(editor.width(), 407);
}

TEST(WindowPlacement, WhollyInsideTheAvailableArea) {
    struct Case {
        const char* what;
        QRect frame;
        QPoint place;
    };
    // A screen of 1600 x 1000 with a 30-pixel panel at its top.
    const QRect available(0, 30, 1600, 970);
    // The frame is moved, never resized. Its bottom may reach 30 + 970 = 1000, so a height of 850
    // gives y = 150; its right may reach 1600, so a width of 720 gives x = 880. A frame too large
    // for the area is pinned to the top left, which keeps its title bar in view.
    const Case cases[] = {
        {"already inside", QRect(100, 112, 720, 440), QPoint(100, 112)},
        {"one pixel off the left", QRect(-1, 112, 720, 440), QPoint(0, 112)},
        {"below the bottom", QRect(-1, 224, 1440, 850), QPoint(0, 150)},
        {"past the right", QRect(1000, 100, 720, 440), QPoint(880, 100)},
        {"under the panel", QRect(10, 0, 720, 440), QPoint(10, 30)},
        {"larger than the screen", QRect(50, 50, 2000, 1200), QPoint(0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WhollyInside(c.frame, available), c.place);
    }
}

TEST(WindowPlacement, ZoomSteps) {
    struct Case {
        double current;
        int direction;
        double next;
    };
    // A step goes to the next level in that direction and stays put at the ends, 1.0 and 4.0. A
    // scale just short of a level counts as being on it: 1.24 goes up to 1.5, not 1.25, while 1.1
    // goes to 1.25. Direction 0 returns the third argument, the scale to go back to.
    const Case cases[] = {
        {1.0, 1, 1.25}, {1.25, 1, 1.5},  {1.1, 1, 1.25},  {1.24, 1, 1.5},
        {3.0, 1, 4.0},  {4.0, 1, 4.0},   {1.5, -1, 1.25}, {1.3, -1, 1.25},
        {1.0, -1, 1.0}, {2.22, -1, 2.0}, {2.5, 0, 1.083},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextZoom(c.current, c.direction, 1.083), c.next)
            << c.current << " " << c.direction;
    }
}

}  // namespace
