// The day command through the real windows: which day opens, how its lines
// fill the rows, how the rows are written back, and the save that ends it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "desktop/DesktopMessage.h"
#include "grid/TCalendrier.h"
#include "tests/editor/EditorDriver.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "tests/support/OverlayFinder.h"
#include "ui/DayEditorGrid.h"
#include "ui/TFormJour.h"

namespace {

// A line of the day before the one under test. It sits in the file beside the day's own lines and
// is expected back unchanged, so an editor that dropped or rewrote a neighbouring day would be
// noticed.
const std::string kOtherDay = "26/12/14 15H  la veille";

// Today is Tuesday 15 December 2026.
class DayCommand : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The hour matters as much as the date: at 10 a 10H line is due and an 11H line is not,
        // and the row selection tests rely on both.
        clock.set(2026, 12, 15, 10);
    }
};

// The hour is left empty for the fixed hour rows, where the row number already tells it, so two
// values are enough there: {9, {" ", "R\xE9union"}} is the 15H row.
struct Row {
    std::string flag;
    std::string action;
    std::string hour = {};  // only for the rows added after 24H
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& row, std::ostream* out) {
    *out << "[" << row.hour << "|" << row.flag << "|" << row.action << "]";
}

// Hour rows that hold something and every added row, by row number, as bytes.
std::map<int, Row> FilledRows(const TFormJour& editor) {
    std::map<int, Row> rows;
    // Row 0 is the header. Rows 1 to 18 stand for hour row + 6, so row 1 is 7H, row 9 is 15H and
    // row 18 is 24H; added rows start at 19.
    for (int row = 1; row < editor.rowCount(); ++row) {
        Row cells{editor.cellBytes(0, row), editor.cellBytes(2, row)};
        if (editor.isAddedRow(row)) cells.hour = editor.cellBytes(1, row);
        // An hour row counts as blank when its flag is one space and its action is empty. Added
        // rows are kept even then, because a line holding just the date shows up as such a row.
        if (editor.isAddedRow(row) || cells != Row{" ", ""}) rows[row] = cells;
    }
    return rows;
}

struct FillCase {
    const char* name;
    // Bytes 0 to 7 of a line hold the date, 9 to 11 the hour, 12 the flag, and the text starts at
    // 14, hence kLong.substr(14) below. "26/12/15 24Hx Minuit" splits into hour 24H, flag x and
    // text Minuit.
    std::vector<std::string> dayLines;  // the data file, beside kOtherDay
    std::map<int, Row> shown;
    // Differs from dayLines where saving normalises a line: "15h" comes back as "15H".
    std::vector<std::string> afterClose;  // the file after closing with no change
    // Zero in the usual case, because the open editor takes the day's lines out of the list and
    // they return when it closes.
    std::size_t leftInListWhileOpen = 0;  // lines of the day the list keeps meanwhile
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

class DayFilling : public DayCommand, public ::testing::WithParamInterface<FillCase> {};

TEST_P(DayFilling, ShowsEveryLineAndLosesNothingOnClose) {
    const FillCase& c = GetParam();
    std::vector<std::string> file = c.dayLines;
    file.push_back(kOtherDay);
    writeAgenda(file);
    openShown();
    clickDay(12, 15);

    std::map<int, Row> shown;
    QString hour7, hour10, hour24, caption;
    std::size_t leftInList = 0;
    // The lambda runs while the editor is open, so what it shows is copied into locals here and
    // compared once it has closed.
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        shown = FilledRows(editor);
        caption = editor.windowTitle();
        hour7 = editor.cell(1, 1);
        hour10 = editor.cell(1, 4);
        hour24 = editor.cell(1, 18);
        leftInList = agendaLines()->linesOfDay("26/12/15").size();
    }));
    EXPECT_EQ(leftInList, c.leftInListWhileOpen);
    EXPECT_EQ(caption, QStringLiteral("mardi 15 décembre 2026"));
    EXPECT_EQ(hour7, QStringLiteral(" 7H"));
    EXPECT_EQ(hour10, QStringLiteral("10H"));
    EXPECT_EQ(hour24, QStringLiteral("24H"));
    EXPECT_EQ(shown, c.shown);

    // The lines taken out for the editor must be back both in the file and in the list in memory,
    // next to the other day's line.
    std::vector<std::string> expected = c.afterClose;
    expected.push_back(kOtherDay);
    EXPECT_EQ(agendaFileLines(), Sorted(expected));
    EXPECT_EQ(sortedListLines(), Sorted(expected));
}

// Far longer than any hint or tip shows.
const std::string kLong = "26/12/15 20H  " + std::string(100000, 'a') + "z";

// Lines are placed in sorted order, and where two share an hour the last one takes the hour row:
// "apr\xE8s" sorts before "avant", so "avant" holds row 9 and "apr\xE8s" goes to row 19. Added
// rows follow the same order, which puts 1OH (with a letter O) in row 20, ahead of 25H. A line
// with blank text, such as the 17H one, gets an added row although its hour exists: an hour row
// without text is not written back, so the line would vanish on close.
INSTANTIATE_TEST_SUITE_P(
    Lines, DayFilling,
    ::testing::Values(FillCase{"Empty", {}, {}, {}},
                      FillCase{"HourInAnyCase",
                               {"26/12/15 15h  R\xE9union", "26/12/15  7H  Lever"},
                               {{9, {" ", "R\xE9union"}}, {1, {" ", "Lever"}}},
                               {"26/12/15 15H  R\xE9union", "26/12/15  7H  Lever"}},
                      FillCase{"AnyFlagKept",
                               {"26/12/15  8HV Lev\xE9", "26/12/15 24Hx Minuit"},
                               {{2, {"V", "Lev\xE9"}}, {18, {"x", "Minuit"}}},
                               {"26/12/15  8HV Lev\xE9", "26/12/15 24Hx Minuit"}},
                      FillCase{"ShortLinesInAddedRows",
                               {"26/12/15", "26/12/15 1", "26/12/15 15H", "26/12/15 16HV",
                                "26/12/15 17H  ", "26/12/15 18H  \t "},
                               {{19, {" ", "", ""}},
                                {20, {" ", "", "1"}},
                                {21, {" ", "", "15H"}},
                                {22, {"V", "", "16H"}},
                                {23, {" ", "", "17H"}},
                                {24, {" ", "\t ", "18H"}}},
                               {"26/12/15", "26/12/15 1", "26/12/15 15H", "26/12/15 16HV",
                                "26/12/15 17H  ", "26/12/15 18H  \t "}},
                      FillCase{"SameHourTwiceShowsTheLaterInItsRow",
                               {"26/12/15 15H  avant", "26/12/15 15H  apr\xE8s"},
                               {{9, {" ", "avant"}}, {19, {" ", "apr\xE8s", "15H"}}},
                               {"26/12/15 15H  avant", "26/12/15 15H  apr\xE8s"}},
                      FillCase{
                          "UnmatchedHoursInAddedRows",
                          {"26/12/15  6H  t\xF4t", "26/12/15 25H  tard", "26/12/15 1OH  lettre"},
                          {{19, {" ", "t\xF4t", " 6H"}},
                           {20, {" ", "lettre", "1OH"}},
                           {21, {" ", "tard", "25H"}}},
                          {"26/12/15  6H  t\xF4t", "26/12/15 25H  tard", "26/12/15 1OH  lettre"}},
                      FillCase{"FailedLayoutTestTakesNothing",
                               {"000 autre format", "26/12/15 15H  R\xE9union"},
                               {},
                               {"000 autre format", "26/12/15 15H  R\xE9union"},
                               1},
                      FillCase{"WholeTextAndOddBytesKept",
                               {kLong, "26/12/15 10H  \x81\x8D\x9D"},
                               {{14, {" ", kLong.substr(14)}}, {4, {" ", "\x81\x8D\x9D"}}},
                               {kLong, "26/12/15 10H  \x81\x8D\x9D"}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// A line of today that no hour row can hold, pending at 10:00, in the one
// row added after 24H (row 19).
struct StrayCase {
    const char* name;
    std::string stray;
    // The flag goes to byte 12, so a short line is filled up first: "26/12/15 9" becomes "26/12/15
    // 9  V ", its hour padded to three characters.
    std::string acknowledged;       // the stray line once acknowledged
    std::vector<std::string> kept;  // the day's other lines, unchanged either way
    bool painted;                   // a 25H line is pending but never due
};

void PrintTo(const StrayCase& c, std::ostream* out) { *out << c.name; }

class StrayLine : public DayCommand, public ::testing::WithParamInterface<StrayCase> {
  protected:
    void OpenWithAlarm() {
        std::vector<std::string> file = GetParam().kept;
        file.push_back(GetParam().stray);
        file.push_back(kOtherDay);
        writeAgenda(file);
        openShown();
        // One tick raises the alarm before the editor opens, so both tests start from a pending
        // alarm. The overlay is compared with painted because the 25H line is pending without
        // showing one.
        Tick();
        ASSERT_TRUE(alarmPending());
        ASSERT_EQ(ShownOverlay() != nullptr, GetParam().painted);
        clickDay(12, 15);
    }
    // Calls the timer's handler directly, so a test decides when a tick happens and does not wait
    // for the real timer.
    void Tick() { window->TimerAlarmeTimer(window->TimerAlarme); }
    // Builds the file a test expects: the kept lines, the given ones and the other day's, sorted
    // together. An empty argument means the stray line is gone.
    std::vector<std::string> FileWith(const std::vector<std::string>& dayLines) const {
        std::vector<std::string> file = GetParam().kept;
        file.insert(file.end(), dayLines.begin(), dayLines.end());
        file.push_back(kOtherDay);
        return Sorted(file);
    }
};

TEST_P(StrayLine, AcknowledgedStopsTheAlarm) {
    OpenWithAlarm();
    ASSERT_TRUE(useEditor([](TFormJour& editor) {
        // The header, 18 hour rows and one added row make 20. The clicks on row 19 below depend on
        // the stray line being there.
        ASSERT_EQ(editor.rowCount(), 20);
        ClickCell(editor, 2, 19);
        EXPECT_TRUE(editor.ButtonAcquiter->isEnabled());
        QTest::mouseClick(editor.ButtonAcquiter, Qt::LeftButton);
        EXPECT_EQ(editor.cell(0, 19), QStringLiteral("V"));
    }));
    // Checked before the next tick: closing the editor must already have removed the overlay. The
    // tick that follows shows that the acknowledged line does not raise the alarm again.
    EXPECT_EQ(ShownOverlay(), nullptr);
    Tick();
    EXPECT_FALSE(alarmPending());
    EXPECT_EQ(ShownOverlay(), nullptr);
    EXPECT_EQ(agendaFileLines(), FileWith({GetParam().acknowledged}));
}

TEST_P(StrayLine, ClearedLeavesTheFile) {
    OpenWithAlarm();
    ASSERT_TRUE(useEditor([](TFormJour& editor) {
        ClickCell(editor, 2, 19);
        // Delete removes the line even when its text is already empty, as for "26/12/15 9",
        // whereas closing without a change keeps such a row.
        QTest::keyClick(editor.StringGrid1, Qt::Key_Delete);
        EXPECT_EQ(editor.cell(2, 19), QString());
        EXPECT_FALSE(editor.ButtonAcquiter->isEnabled());
    }));
    Tick();
    EXPECT_FALSE(alarmPending());
    EXPECT_EQ(agendaFileLines(), FileWith({}));
}

// In the second-line case both lines are at 10H. A space sorts before V, so the acknowledged line
// comes last and holds row 4, which leaves the pending one for row 19, where the tests look for
// it.
INSTANTIATE_TEST_SUITE_P(
    Lines, StrayLine,
    ::testing::Values(
        StrayCase{"BeforeTheFirstHour",
                  "26/12/15  6H  Trop t\xF4t",
                  "26/12/15  6HV Trop t\xF4t",
                  {},
                  true},
        StrayCase{
            "AfterTheLastHour", "26/12/15 25H  Trop tard", "26/12/15 25HV Trop tard", {}, false},
        StrayCase{"SecondLineOfAnHour",
                  "26/12/15 10H  Trop t\xF4t",
                  "26/12/15 10HV Trop t\xF4t",
                  {"26/12/15 10HV D\xE9j\xE0 vu"},
                  true},
        StrayCase{"TooShortForAnHour", "26/12/15 9", "26/12/15 9  V ", {}, true}),
    [](const ::testing::TestParamInfo<StrayCase>& info) { return std::string(info.param.name); });

TEST_F(DayCommand, OpenedOnTodayTheDueRowIsReadyToAcknowledge) {
    struct Case {
        std::vector<std::string> records;
        int row;  // selected; the button enabled unless it is the first
        bool enabled;
    };
    // In the first case the 9H line is earlier but already carries its V, so the selection falls
    // on 10H, row 4.
    const Case cases[] = {
        {{"26/12/15  9HV vu", "26/12/15 10H  R\xE9union", "26/12/15 11H  Banque"}, 4, true},
        // Nothing due yet: the first row, as ever.
        {{"26/12/15 11H  Banque"}, 1, false},
        // The due record with no row of its hour, in an added row.
        {{"26/12/15  6H  T\xF4t"}, 19, true},
    };
    for (const Case& test : cases) {
        writeAgenda(test.records);
        openShown();
        clickDay(12, 15);
        ASSERT_TRUE(useEditor([&test](TFormJour& editor) {
            // currentRow() does not count the header, hence the + 1 to compare with the row
            // numbers used elsewhere.
            EXPECT_EQ(editor.StringGrid1->currentRow() + 1, test.row) << test.records.back();
            EXPECT_EQ(editor.ButtonAcquiter->isEnabled(), test.enabled) << test.records.back();
        }));
        // Destroying the window makes the next round open a new one on the file it writes, instead
        // of keeping the previous round's list.
        window.reset();
    }
}

TEST_F(DayCommand, WritesBackEveryRowThatHoldsText) {
    writeAgenda({"26/12/15  7H  au r\xE9veil", "26/12/15  8H  ancien", "26/12/15  9HV acquitt\xE9",
                 "26/12/15 10H  \xE0 effacer", "26/12/15 11H  blancs",
                 "26/12/15 12H  \xE0 acquitter", "26/12/15 13HV \xE0 rouvrir", kOtherDay});
    openShown();
    clickDay(12, 15);
    ASSERT_TRUE(useEditor([](TFormJour& editor) {
        // Opened on today at 10H: the due 7H row is selected, ready to acknowledge.
        EXPECT_EQ(editor.StringGrid1->currentRow(), 0);
        EXPECT_TRUE(editor.ButtonAcquiter->isEnabled());
        ReplaceAction(editor, 2, QStringLiteral("nouveau"));
        // Row 4 ends up empty and row 5 holds only blanks, so neither the 10H nor the 11H line is
        // expected in the saved file.
        ReplaceAction(editor, 4, QString());
        ReplaceAction(editor, 5, QStringLiteral("   "));
        ClickCell(editor, 2, 6);
        // The button toggles the flag: row 6 gains a V here, while row 7 was loaded with one and
        // loses it below.
        QTest::mouseClick(editor.ButtonAcquiter, Qt::LeftButton);
        ClickCell(editor, 2, 7);
        QTest::mouseClick(editor.ButtonAcquiter, Qt::LeftButton);
        // An acknowledgement on a row without text goes nowhere.
        ClickCell(editor, 2, 8);
        // Row 6 already got its V above and must still have it in the saved file, so the button
        // press that follows may not take it away. No 14H line may appear for row 8 either.
        ClickCell(editor, 0, 6);
        QTest::mouseClick(editor.ButtonAcquiter, Qt::LeftButton);
        ReplaceAction(editor, 9, QStringLiteral("Caf\u00e9 \u0151"));
        // Blanks around a text are kept. The flag, the separator and the two typed spaces make the
        // four spaces after "16H" in the expected line.
        ReplaceAction(editor, 10, QStringLiteral("  entour\u00e9  "));
        // Closed while this cell is still being edited.
        ReplaceAction(editor, 11, QStringLiteral("en cours"));
        EXPECT_NE(OpenCellEditor(editor), nullptr);
    }));
    const std::vector<std::string> expected = Sorted(
        {"26/12/15  7H  au r\xE9veil", "26/12/15  8H  nouveau", "26/12/15  9HV acquitt\xE9",
         "26/12/15 12HV \xE0 acquitter", "26/12/15 13H  \xE0 rouvrir", "26/12/15 15H  Caf\xE9 ?",
         "26/12/15 16H    entour\xE9  ", "26/12/15 17H  en cours", kOtherDay});
    EXPECT_EQ(agendaFileLines(), expected);
    EXPECT_EQ(sortedListLines(), expected);
    // A save that worked clears the day's highlight in the month grid; the failed save test
    // expects the opposite.
    EXPECT_EQ(monthGrid(12)->selection(), NoSelection);
}

TEST_F(DayCommand, SavesAfterEveryUseEvenWithoutChange) {
    openShown();
    TCalendrier* grid = clickDay(12, 15);
    // Opening the window and clicking a day must not create the file; closing the editor does,
    // even with no line to write, which gives an empty file.
    ASSERT_FALSE(std::filesystem::exists(agendaPath()));
    ASSERT_TRUE(useEditor());
    ASSERT_TRUE(std::filesystem::exists(agendaPath()));
    EXPECT_EQ(readAgenda(), "");
    EXPECT_EQ(grid->selection(), NoSelection);

    clickDay(12, 15);
    ASSERT_TRUE(useEditor([](TFormJour& editor) { ReplaceAction(editor, 9, "Dentiste"); }));
    EXPECT_EQ(readAgenda(), "26/12/15 15H  Dentiste\r\n");

    // A day with nothing to change: the file is still written, in the program's own form.
    window.reset();
    {
        // The lines are out of order, end in a bare line feed and lack the last one. Binary mode
        // keeps them so on every platform. After the 16th is opened and closed, the file comes
        // back sorted with \r\n after each line, although neither line belongs to that day.
        std::ofstream out(agendaPath(), std::ios::binary);
        out << "26/12/15 15H  Dentiste\n26/12/14 15H  la veille";
    }
    openShown();
    clickDay(12, 16);
    ASSERT_TRUE(useEditor());
    EXPECT_EQ(readAgenda(), "26/12/14 15H  la veille\r\n26/12/15 15H  Dentiste\r\n");
}

TEST_F(DayCommand, FailedSaveShowsTheErrorAndKeepsTheEdit) {
    // The folder does not exist, so the file cannot be created and the save fails until the test
    // makes the folder.
    const std::filesystem::path missingFolder =
        std::filesystem::path(folder.path().toStdString()) / "absent";
    openShown(missingFolder / "calepin.dat");
    TCalendrier* grid = clickDay(12, 15);
    const GridRect highlighted = grid->selection();
    // Without a real highlight at this point, the later check that the selection is unchanged
    // would prove nothing.
    ASSERT_GE(highlighted.left, 0);

    QString error;
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        ReplaceAction(editor, 9, "Dentiste");
        // Set up while the editor is still open, because the error box appears as the editor
        // closes and then blocks until something presses its button.
        PressInNextModal(QStringLiteral("OK"), &error);
    }));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Impossible de cr\u00e9er le fichier")))
        << error.toStdString();
    // After the failed save the day stays highlighted and the edit stays in the list, ready for a
    // later save.
    EXPECT_EQ(grid->selection(), highlighted);
    EXPECT_EQ(sortedListLines(), std::vector<std::string>{"26/12/15 15H  Dentiste"});

    // The next save that works writes the kept line.
    std::filesystem::create_directory(missingFolder);
    clickDay(12, 16);
    // The 16th is opened and left as it is, yet the file gets the line of the 15th: a save writes
    // the whole list, not just the day shown.
    ASSERT_TRUE(useEditor());
    std::ifstream in(missingFolder / "calepin.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "26/12/15 15H  Dentiste\r\n");
}

// While an edit is not on disk the title says so, each tick tries the save
// again, and quitting asks first; once the folder is there the tick writes.
TEST_F(DayCommand, EditNotOnDiskIsShownRetriedAndAskedAtClose) {
    const std::filesystem::path missingFolder =
        std::filesystem::path(folder.path().toStdString()) / "absent";
    TForm1& form = openShown(missingFolder / "calepin.dat");
    const QString title = form.windowTitle();
    const QString mark = QStringLiteral(" \u2014 Modifications non enregistr\u00e9es");
    clickDay(12, 16);
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        ReplaceAction(editor, 9, "Dentiste");
        PressInNextModal(QStringLiteral("OK"));
    }));
    EXPECT_EQ(form.windowTitle(), title + mark);
    // This tick tries the save again, but the folder is still absent, so the mark must stay in the
    // title.
    form.TimerAlarmeTimer(form.TimerAlarme);
    EXPECT_EQ(form.windowTitle(), title + mark);

    MessageBoxSeen seen;
    // The answer has to be prepared before close(), which does not return while its message box is
    // open.
    AnswerMessageBox("Annuler", &seen);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(
        seen.text,
        "Des modifications n'ont pas pu \u00eatre enregistr\u00e9es. Quitter quand m\u00eame ?");
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.buttons, (QStringList{"Quitter", "Annuler"}));
    // Enter and Escape both lead to "Annuler", so neither key pressed by reflex discards the edit.
    EXPECT_EQ(seen.defaultButton, "Annuler");
    EXPECT_EQ(seen.escapeButton, "Annuler");

    std::filesystem::create_directory(missingFolder);
    // No editor is opened this time: the tick alone writes the pending edit and takes the mark off
    // the title.
    form.TimerAlarmeTimer(form.TimerAlarme);
    EXPECT_EQ(form.windowTitle(), title);
    std::ifstream in(missingFolder / "calepin.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "26/12/16 15H  Dentiste\r\n");
    EXPECT_TRUE(form.close());  // nothing left to ask
}

// Quitting anyway is the user's choice; the edit in memory goes with the window.
TEST_F(DayCommand, QuitAnywayClosesWithTheEditNotOnDisk) {
    const std::filesystem::path missingFolder =
        std::filesystem::path(folder.path().toStdString()) / "absent";
    TForm1& form = openShown(missingFolder / "calepin.dat");
    clickDay(12, 16);
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        ReplaceAction(editor, 9, "Dentiste");
        PressInNextModal(QStringLiteral("OK"));
    }));
    MessageBoxSeen seen;
    AnswerMessageBox("Quitter", &seen);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(seen.shown);
    // Neither the failed save nor the quit may create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
}

// The end by a signal while the day editor is open: the editor closes as the
// user would close it, its day is saved, then the list goes.
TEST_F(DayCommand, QuitWithoutAskingClosesTheEditorAndSavesItsDayFirst) {
    TForm1& form = openShown();
    clickDay(12, 16);
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        ReplaceAction(editor, 9, "Dentiste");
        // Called from inside the editor's own modal loop. The file is checked right after the
        // editor has closed, so the day must be written by then.
        form.quitWithoutAsking();
    }));
    EXPECT_EQ(readAgenda(), "26/12/16 15H  Dentiste\r\n");
    // The list goes some time after the editor has closed, so its absence is polled, for ten
    // seconds at most.
    QTRY_COMPARE_WITH_TIMEOUT(agendaLines() == nullptr, true, 10000);
    // The quit it asked for stops every loop to come, until an application
    // loop has run: one runs here, so the next tests' boxes run theirs.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    // The zero timer set just above fires as soon as this loop runs and ends it.
    QCoreApplication::exec();
}

TEST_F(DayCommand, AsksForADayWhenTheGridHasNoHighlight) {
    openShown();
    TCalendrier* grid = monthGrid(3);
    grid->setFocus();  // entering clears the highlight
    QApplication::processEvents();
    // A negative left edge means that no cell is selected.
    ASSERT_LT(grid->selection().left, 0);

    MessageBoxSeen seen;
    AnswerMessageBox("OK", &seen);
    window->MenuInscrireactionClick(nullptr);
    EXPECT_TRUE(seen.shown);  // a message box, not the editor
    EXPECT_EQ(seen.caption, QCoreApplication::applicationName());
    EXPECT_EQ(seen.text, QStringLiteral("Cliquer d'abord (s\u00e9lectionner) sur un jour "));
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    // No file means that the command stopped at the message and did not go on to a save.
    EXPECT_FALSE(std::filesystem::exists(agendaPath()));
}

TEST_F(DayCommand, DoesNothingWithoutAGridInFocus) {
    openShown();
    // With no widget in focus, the command has no month grid to take a day from.
    if (QWidget* focused = window->focusWidget()) focused->clearFocus();
    bool sawModal = false;
    AnswerNextModal(
        [&](QWidget* modal) {
            sawModal = true;
            modal->close();
        },
        200);
    window->MenuInscrireactionClick(nullptr);
    // The callback sets sawModal by reference, so the test waits before checking it, which gives a
    // box that opens late the time to be seen.
    QTest::qWait(300);
    EXPECT_FALSE(sawModal);
    EXPECT_FALSE(std::filesystem::exists(agendaPath()));
}

TEST_F(DayCommand, DoubleClickOpensTheDayClicked) {
    // In the first line the hour field is "9H ", byte 12 is the blank flag and the x falls on byte
    // 13, the separator. The text from byte 14 is therefore empty, which is why its added row
    // shows no action.
    writeAgenda({"26/03/04 9H  x", "26/03/04 15H  Dentiste"});
    openShown();
    TCalendrier* grid = monthGrid(3);
    const GridCell cell = CellOfDay(4, grid->FirstDayShift());
    QString caption;
    std::map<int, Row> shown;
    AnswerNextModal([&](QWidget* modal) {
        // A modal that is not the day editor is closed too, but the caption then stays empty and
        // the wait below fails.
        if (auto* editor = qobject_cast<TFormJour*>(modal)) {
            caption = editor->windowTitle();
            shown = FilledRows(*editor);
        }
        modal->close();
    });
    // A plain click on the cell comes first, then the double click at the same point, as with a
    // real mouse.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(cell.col, cell.row).center());
    QTest::mouseDClick(grid, Qt::LeftButton, {}, grid->cellRect(cell.col, cell.row).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !caption.isEmpty(); }));
    EXPECT_EQ(caption, QStringLiteral("mercredi 4 mars 2026"));
    // "9H" without its blank is no hour field: its line gets a row of its own.
    EXPECT_EQ(shown, (std::map<int, Row>{{9, {" ", "Dentiste"}}, {19, {" ", "", "9H "}}}));
}

}  // namespace
