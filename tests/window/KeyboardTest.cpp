// The keyboard's ways to the day editor and to the years around the one shown.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "core/Calendar.h"
#include "grid/TCalendrier.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "ui/TFormJour.h"

namespace {

// Presses `key` in the grid and returns the caption of the modal that opened
// (closed at once), or "" when none did.
QString CaptionOfModalAfterKey(TCalendrier* grid, Qt::Key key) {
    // Shared with the handler, which holds its own reference, so the string stays valid however
    // long the handler lives.
    auto caption = std::make_shared<QString>();
    // The armed watch shows up as a QTimer under the application object. The count is taken before
    // arming, so coming back to it means that the watch has gone, whether it answered a modal or
    // gave up.
    const auto watches = [] { return qApp->findChildren<QTimer*>().size(); };
    const qsizetype before = watches();
    AnswerNextModal(
        [caption](QWidget* modal) {
            *caption = qobject_cast<TFormJour*>(modal) != nullptr ? modal->windowTitle()
                                                                  : QStringLiteral("<box>");
            // A modal opened by the key keeps keyClick() below from returning until it is closed.
            modal->close();
        },
        200);
    QTest::keyClick(grid, key);
    // Until the watch is gone, so it answers no later test's box.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watches() == before; }));
    return *caption;
}

// Each round clicks the 10th again, so both keys start from the same day: one step right reaches
// the 11th, a Wednesday in March 2026. The caption thus proves that the key opens the day reached,
// not the day clicked.
TEST_F(MainWindowFixture, ReturnOrF2OpensTheDayReachedWithTheArrows) {
    openShown();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_F2}) {
        SCOPED_TRACE(key);
        TCalendrier* grid = clickDay(3, 10);
        QTest::keyClick(grid, Qt::Key_Right);
        EXPECT_EQ(CaptionOfModalAfterKey(grid, key), "mercredi 11 mars 2026");
    }
}

// Entering by Tab gives the grid the focus but selects no day, so Return has nothing to open and
// the helper returns an empty caption.
TEST_F(MainWindowFixture, ReturnInAGridJustEnteredOpensNothing) {
    openShown();
    TCalendrier* grid = monthGrid(4);
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(grid->selection(), NoSelection);
    EXPECT_EQ(CaptionOfModalAfterKey(grid, Qt::Key_Return), "");
}

TEST_F(MainWindowFixture, YearEntriesFollowTheMenuBox) {
    TForm1& form = open();
    const QList<QAction*> items = form.PopupMenu1->actions();
    const qsizetype box = items.indexOf(form.MEnuChangerAnnee);
    ASSERT_GE(box, 0);
    // Checked before indexing: the last entry read is box + 3, so the list must be longer than
    // that.
    ASSERT_GT(items.size(), box + 3);
    EXPECT_EQ(items[box + 1], form.menuPreviousYear);
    EXPECT_EQ(items[box + 2], form.menuNextYear);
    EXPECT_EQ(items[box + 3], form.menuThisYear);
    EXPECT_EQ(form.menuPreviousYear->text(), "Année précédente");
    EXPECT_EQ(form.menuNextYear->text(), "Année suivante");
    EXPECT_EQ(form.menuThisYear->text(), "Cette année");
    EXPECT_EQ(form.menuPreviousYear->shortcut(), QKeySequence(Qt::Key_PageUp));
    EXPECT_EQ(form.menuNextYear->shortcut(), QKeySequence(Qt::Key_PageDown));
    EXPECT_EQ(form.menuThisYear->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Home));
}

// The steps build on one another: from 2026 to 2027, 2028, back to 2027, then home to 2026. After
// each one the caption and all twelve grids must agree on the year.
TEST_F(MainWindowFixture, YearKeysDoWhatTheBoxDoesForThatYear) {
    struct Step {
        QKeyCombination key;
        int year;
    };
    const Step steps[] = {{Qt::Key_PageDown, 2027},
                          {Qt::Key_PageDown, 2028},
                          {Qt::Key_PageUp, 2027},
                          {Qt::CTRL | Qt::Key_Home, 2026}};
    TForm1& form = openShown();
    // A day other than the clicked one, set in another grid, to show that a change of year keeps
    // each grid's own day.
    monthGrid(1)->setDay(31);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.year);
        TCalendrier* grid = clickDay(5, 12);
        // Without a selection at this point, finding none after the key would prove nothing.
        ASSERT_NE(grid->selection(), NoSelection);
        QTest::keyClick(grid, step.key.key(), step.key.keyboardModifiers());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Calepin %1").arg(step.year));
        for (int month = 1; month <= 12; ++month) {
            SCOPED_TRACE(month);
            EXPECT_EQ(monthGrid(month)->Year(), step.year);
            EXPECT_EQ(monthGrid(month)->Month(), month);
            EXPECT_EQ(monthGrid(month)->selection(), NoSelection);
        }
        EXPECT_EQ(monthGrid(1)->Day(), 31);
        EXPECT_EQ(monthGrid(5)->Day(), 12);
    }
}

// 2029 has no 29 February, so the move fails at the second grid. January has already gone to 2029
// and is not taken back, while February stays in 2028.
TEST_F(MainWindowFixture, NextYearStopsAtTheGridWhoseDayIsNotInIt) {
    TForm1& form = open();
    monthGrid(2)->setCalendardate(BuildDate(2028, 2, 29));
    // The neighbours stand on the 1st, a day that exists in 2029 too, so February alone can cause
    // the error.
    for (int month : {1, 3}) monthGrid(month)->setCalendardate(BuildDate(2028, month, 1));
    const QString caption = form.windowTitle();
    QString error;
    PressInNextModal("OK", &error);
    form.menuNextYear->trigger();
    // As the box typed "2029" would: the error, January moved, the caption kept.
    EXPECT_EQ(error, "Argument incorrect pour l'encodage de date.");
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_EQ(monthGrid(1)->Year(), 2029);
    EXPECT_EQ(monthGrid(2)->Year(), 2028);
}

}  // namespace
