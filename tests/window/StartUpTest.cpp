// What the main window decides at creation: mode, pending alarm, posted quit.
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "core/SeriesFile.h"
#include "desktop/TIconForm.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"

namespace {
// Records are Latin-1 bytes, so é is the single byte \xE9 here, while the expected message texts
// further down are UTF-8 and need two bytes, \xC3\xA9.
const std::string kToday9 = "26/03/10  9H  Dentiste";
const std::string kToday14 = "26/03/10 14H  R\xE9union";
// The V after the hour is what sets this record apart: it is dated today, yet a file holding only
// it and another day's record counts as having nothing pending.
const std::string kTodayDone = "26/03/10 11HV Pharmacie";
const std::string kOtherDay = "26/03/11 15H  Garage";

// Missing and Empty are kept apart because they end differently: with the argument "x", an empty
// file posts the quit and a missing one does not.
enum class File { Missing, Empty, NothingPending, Pending };

// One row of the table below: file and arguments are the input, and the three flags are the values
// expected from quitPosted(), alarmPending() and ShowAtStart().
struct StartCase {
    const char* name;
    File file;
    QStringList arguments;
    bool quits;
    bool pending;
    bool normalMode;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of a dump of the struct's bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartUp : public MainWindowFixture, public ::testing::WithParamInterface<StartCase> {};

// The file has to be in place before open(), because the decisions are checked as soon as it
// returns.
TEST_P(StartUp, DecidesModeAndQuit) {
    const StartCase& c = GetParam();
    switch (c.file) {
        case File::Missing:
            break;
        case File::Empty:
            writeAgenda({});
            break;
        case File::NothingPending:
            writeAgenda({kTodayDone, kOtherDay});
            break;
        case File::Pending:
            writeAgenda({kToday9, kTodayDone, kToday14, kOtherDay});
            break;
    }
    TForm1& form = open(c.arguments);
    EXPECT_EQ(form.quitPosted(), c.quits);
    EXPECT_EQ(alarmPending(), c.pending);
    EXPECT_EQ(form.ShowAtStart(), c.normalMode);
    // An assertion that stops the test: if there were no list, the loop below could compare null
    // with null and pass.
    ASSERT_NE(agendaLines(), nullptr);
    // The pointers are compared, not the contents: the grids must share the one list.
    for (TCalendrier* grid : form.months->grids()) {
        EXPECT_EQ(grid->AgendaLines(), agendaLines());
    }
    if (c.pending) {
        // The last pending line of today, from its hour field on.
        EXPECT_EQ(window->TrayIcon->TipText, "14H  R\xE9union");
    } else {
        // This branch also covers NormalPending, where the file does hold pending records for
        // today but normal mode leaves the tip empty.
        EXPECT_EQ(window->TrayIcon->TipText, "");
    }
}

// The rows show that a non-empty argument in any place turns normal mode off: {""} keeps it, while
// {"", "x"} does not. The quit is expected only with such an argument, a file that exists and
// nothing pending in it. The names become part of the test names, so they must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Modes, StartUp,
    ::testing::Values(
        StartCase{"ArgumentNoFile", File::Missing, {"x"}, false, false, false},
        StartCase{"ArgumentEmptyFile", File::Empty, {"x"}, true, false, false},
        StartCase{"ArgumentNothingPending", File::NothingPending, {"--tray"}, true, false, false},
        StartCase{"ArgumentPending", File::Pending, {"x"}, false, true, false},
        StartCase{"EmptyArgumentThenOne", File::Empty, {"", "x"}, true, false, false},
        StartCase{"NormalPending", File::Pending, {}, false, false, true},
        StartCase{"NormalEmptyArgument", File::Pending, {""}, false, false, true},
        StartCase{"NormalNoFile", File::Missing, {}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowFixture, UnreadableFileIsReportedAndStartUpGoesOn) {
    // Opening succeeds but reading fails: the file is there and cannot be read.
    std::filesystem::create_symlink("/proc/self/mem", agendaPath());
    QString seen;
    // Set up before open(), since the message is modal and runs its own event loop inside that
    // call; nothing placed after it could press the button.
    PressInNextModal("OK", &seen);
    TForm1& form = open({"x"});
    EXPECT_TRUE(seen.startsWith("Impossible d'ouvrir le fichier \"")) << seen.toStdString();
    EXPECT_TRUE(seen.endsWith('.'));
    // The scan was skipped: an empty list would have posted the quit.
    EXPECT_FALSE(form.quitPosted());
    EXPECT_FALSE(alarmPending());
    // A failed read leaves a list that is empty, not null.
    ASSERT_NE(agendaLines(), nullptr);
    EXPECT_TRUE(agendaLines()->empty());
}

// A line holding a NUL is not shown, hides none of the records after it, is
// reported once, and stays in the file through a day edit.
TEST_F(MainWindowFixture, UnreadableLinesAreReportedOnceAndKept) {
    using namespace std::string_literals;
    // The s suffix keeps all three bytes. Built from a plain char pointer, the string would end at
    // the NUL and hold only "x".
    const std::string bad = "x\0y"s;
    {
        // The inner block closes the stream, and so flushes it, before the window reads the file.
        std::ofstream out(agendaPath(), std::ios::binary);
        out << "26/03/10  9H  Premier\r\n" << bad << "\r\n26/03/12 11H  Apr\xE8s\r\n";
    }
    MessageBoxSeen seen;
    AnswerMessageBox("OK", &seen);
    openShown();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    // The message quotes a path, and plain text keeps a < or & in it from being taken as markup.
    EXPECT_EQ(seen.format, Qt::PlainText);
    // The literal is split after \xA9 because a hex escape takes in every hex digit that follows,
    // and the next letter, e, is one.
    EXPECT_EQ(seen.text.toStdString(), "1 ligne du fichier \"" + agendaPath().string() +
                                           "\" n'a pas pu \xC3\xAAtre lue (elle contient un octet "
                                           "nul). Elle est conserv\xC3\xA9"
                                           "e telle quelle \xC3\xA0 la fin du fichier.");
    EXPECT_EQ(sortedListLines(), (Lines{"26/03/10  9H  Premier", "26/03/12 11H  Apr\xE8s"}));

    clickDay(3, 10);
    ASSERT_TRUE(useEditor());
    // The bad line stood between the two records and is now last: the save writes the records
    // first, then the kept line byte for byte, NUL included.
    EXPECT_EQ(readAgenda(), "26/03/10  9H  Premier\r\n26/03/12 11H  Apr\xE8s\r\n" + bad + "\r\n");
}

// The same for the side file of repeated records: said once, kept at a save.
TEST_F(MainWindowFixture, UnreadableSeriesLinesAreReportedOnceAndKept) {
    const std::filesystem::path side = SeriesFile(agendaPath());
    const std::string series = "26/03/02  9H FREQ=WEEKLY - R\xE9union";
    {
        std::ofstream out(side, std::ios::binary);
        out << series << "\r\npas une r\xE9p\xE9tition\r\n";
    }
    writeAgenda({"26/03/10  9H  Premier"});
    MessageBoxSeen seen;
    AnswerMessageBox("OK", &seen);
    TForm1& form = openShown();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text.toStdString(), "1 ligne du fichier des r\xC3\xA9p\xC3\xA9titions \"" +
                                           side.string() +
                                           "\" n'a pas pu \xC3\xAAtre lue. Elle est conserv\xC3\xA9"
                                           "e telle quelle \xC3\xA0 la fin du fichier.");
    EXPECT_EQ(form.agenda().series().size(), 1u);
    // A copy with only the text changed, so the saved line must keep its date, hour and rule and
    // differ in its last words alone.
    Series later = form.agenda().series()[0];
    later.text = "Plus tard";
    ASSERT_TRUE(form.agenda().replaceSeries(form.agenda().series()[0], later));
    std::ifstream in(side, std::ios::binary);
    // The extra parentheses round the first argument stop the line from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "26/03/02  9H FREQ=WEEKLY - Plus tard\r\npas une r\xE9p\xE9tition\r\n");
}

TEST_F(MainWindowFixture, OpensWithTwelveMonthsAtTheirDefaultSize) {
    TForm1& form = open();
    EXPECT_EQ(form.windowTitle(), "Calepin V1.04 (2026)");
    // Four columns of 180 make 720; three rows of 138, each an 18-pixel label over a 120-pixel
    // grid, make 414.
    EXPECT_EQ(form.size(), QSize(720, 414));
    // It may grow (WindowScaleTest), never shrink below the layout.
    EXPECT_EQ(form.minimumSize(), QSize(720, 414));
    // QWIDGETSIZE_MAX is Qt's value for a widget with no upper limit.
    EXPECT_EQ(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Asked for at (-1, 112), and moved the one pixel that keeps it on the screen.
    EXPECT_EQ(form.pos(), QPoint(0, 112));
    EXPECT_EQ(form.font().family(), "MS Sans Serif");
    EXPECT_EQ(form.font().pointSize(), 8);

    const QStringList months = {"janvier",   "février", "mars",     "avril",
                                "mai",       "juin",    "juillet",  "août",
                                "septembre", "octobre", "novembre", "décembre"};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Rows of four: i = 1, j = 1 is month 6, its label at (180, 138) and its grid 18
            // pixels lower at (180, 156).
            const int month = i * 4 + j + 1;
            SCOPED_TRACE(month);
            QLabel* label = form.months->MonthLabels[i][j];
            TCalendrier* grid = form.months->MonthGrids[i][j];
            EXPECT_EQ(grid, form.months->grid(month));
            EXPECT_EQ(label->text(), months[month - 1]);
            EXPECT_EQ(label->geometry(), QRect(j * 180, i * 138, 180, 18));
            EXPECT_EQ(label->palette().color(QPalette::Window), QColor(0, 0, 255));
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
            EXPECT_TRUE(label->font().bold());
            EXPECT_EQ(label->font().pointSize(), 11);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
            EXPECT_EQ(grid->geometry(), QRect(j * 180, i * 138 + 18, 180, 120));
            EXPECT_EQ(grid->objectName(), QString("mois%1").arg(month));
            EXPECT_EQ(grid->Month(), month);
            EXPECT_EQ(grid->Year(), 2026);
            EXPECT_EQ(grid->Day(), 1);
            EXPECT_EQ(grid->selection(), NoSelection);
            EXPECT_EQ(grid->PopupMenu(), form.PopupMenu1);
            EXPECT_TRUE(grid->options() & goDrawFocusSelected);
            EXPECT_FALSE(grid->options() & goRangeSelect);
        }
    }
    // All four fields are -1, so a selection of cell (0, 0) remains distinct from no selection.
    EXPECT_EQ(NoSelection, (GridRect{-1, -1, -1, -1}));
    // The menu belongs to the grids only.
    EXPECT_EQ(form.contextMenuPolicy(), Qt::DefaultContextMenu);
    EXPECT_TRUE(form.actions().isEmpty());

    const QList<QAction*> items = form.PopupMenu1->actions();
    // The year steps: KeyboardTest; the export, follow and sync entries: ExportCommandTest.
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[0], form.MenuInscrireaction);
    EXPECT_EQ(items[0]->text(), "Inscrire/supprimer une action");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Changer l'année");

    // In milliseconds: the alarm timer fires every ten seconds.
    EXPECT_EQ(form.TimerAlarme->interval(), 10000);
    EXPECT_TRUE(form.TimerAlarme->isActive());
}

TEST_F(MainWindowFixture, WindowCarriesTheProgramsIcon) {
    const TForm1& form = open();
    EXPECT_FALSE(form.windowIcon().isNull());
    // An icon made from a file name is not null even when the file cannot be loaded, so a pixmap
    // has to be drawn from it as well.
    EXPECT_FALSE(form.windowIcon().pixmap(32, 32).isNull());
}

TEST_F(MainWindowFixture, CaptionTakesTheCurrentYear) {
    // Set before open(), and to another year than the fixture's, so a caption with a fixed 2026
    // would fail.
    clock.set(1999, 12, 31, 23, 59, 59);
    EXPECT_EQ(open().windowTitle(), "Calepin V1.04 (1999)");
}

TEST_F(MainWindowFixture, GridEnterClearsTheHighlight) {
    open();
    TCalendrier* march = monthGrid(3);
    for (auto signal : {&DrawGrid::focusEntered, &DrawGrid::focusExited}) {
        // Set again on each pass, because the first signal has already cleared it and the second
        // would otherwise pass without doing anything.
        march->setSelection(GridRect{2, 3, 2, 3});
        // Emitted by hand with the grid as its own argument, so no shown window or real focus is
        // needed; the next test covers real focus.
        emit(march->*signal)(march);
        EXPECT_EQ(march->selection(), NoSelection);
    }
}

TEST_F(MainWindowFixture, FocusMovingBetweenGridsLeavesNoHighlight) {
    TForm1& form = open();
    form.show();
    form.activateWindow();
    // Keyboard focus is only given inside an active window, so the focus waits below depend on
    // this one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TCalendrier* january = monthGrid(1);
    TCalendrier* june = monthGrid(6);
    january->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return january->hasFocus(); }));
    january->setSelection(GridRect{3, 2, 3, 2});
    // Both grids hold a highlight before the focus moves, so the move has to clear the one it
    // leaves and the one it enters.
    june->setSelection(GridRect{4, 4, 4, 4});
    june->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return june->hasFocus(); }));
    EXPECT_EQ(january->selection(), NoSelection);
    EXPECT_EQ(june->selection(), NoSelection);
}
}  // namespace
