// Repeated records in the day editor, through the real windows: occurrences
// shown and described, « Répéter... » with the keyboard, and each answer to
// the question a changed or cleared occurrence asks.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "core/SeriesFile.h"
#include "tests/editor/EditorDriver.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "ui/DayEditorGrid.h"
#include "ui/RepeatDialog.h"
#include "ui/TFormJour.h"

namespace {

// Every Monday from 7 December 2026 at 10H.
const std::string kWeekly = "26/12/07 10H FREQ=WEEKLY;BYDAY=MO - R\xE9union";
// A record on a day the tests don't edit. openOn adds it to each data file and fileWith expects it
// back, so every comparison of the file also shows that another day's line survived the save.
const std::string kOtherDay = "26/12/14 15H  la veille";
// Editor rows start at 7H on row 1, so 10H is row 4. The items of StringGrid1 count from 0, so the
// same hour is row 3 there, written kRow10H - 1.
constexpr int kRow10H = 4;

// Answers the message boxes that open next, one button each, in turn, and
// records what each showed. Other modal windows (the editor) are left alone.
class Answers {
  public:
    // Polls every 20 ms from a timer, which keeps firing inside the event loop of a modal box
    // while the test's own code is blocked. The object has to be created before the action that
    // opens the box and kept alive until the last answer is given.
    explicit Answers(QStringList buttons) : buttons_(std::move(buttons)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
        timer_.start();
    }
    const std::vector<MessageBoxSeen>& seen() const { return seen_; }

  private:
    void poll() {
        // A box is skipped when it is the one already answered or when the buttons are used up;
        // such boxes are neither clicked nor recorded. The QPointer turns null once its box is
        // destroyed, so a later box at the same address still counts as new.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box == last_ ||
            seen_.size() >= static_cast<std::size_t>(buttons_.size()))
            return;
        last_ = box;
        MessageBoxSeen seen;
        seen.shown = true;
        seen.text = box->text();
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
        QList<QAbstractButton*> shown = box->buttons();
        // Sorted by position on the screen, so that the recorded order is what the user sees from
        // left to right, whatever order the box lists its buttons in.
        std::sort(shown.begin(), shown.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QAbstractButton* button : shown) seen.buttons << button->text();
        // The number of boxes seen so far is the index of the answer: the first box takes
        // buttons_[0]. The record is added before the click, so a poll that runs once the click
        // lets the program go on already takes the next button.
        const QString wanted = buttons_[static_cast<qsizetype>(seen_.size())];
        seen_.push_back(seen);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == wanted) {
                button->click();
                return;
            }
        }
        // No button carries the wanted text: the box is dismissed so that the test goes on to its
        // checks instead of hanging in the modal loop.
        box->reject();
    }

    QStringList buttons_;
    std::vector<MessageBoxSeen> seen_;
    QPointer<QMessageBox> last_;
    QTimer timer_;
};

// Calls `use` with the next RepeatDialog that opens modal, once.
void WithNextRepeatDialog(std::function<void(RepeatDialog&)> use) {
    // Owned by the application, because it must outlive this call: the dialog opens later. It
    // keeps polling until a RepeatDialog holds the focus.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, use] {
        auto* dialog = qobject_cast<RepeatDialog*>(QApplication::activeModalWidget());
        // Modal before it is active: keys sent then would go to the editor.
        QWidget* focused = QApplication::focusWidget();
        if (dialog == nullptr || focused == nullptr || !dialog->isAncestorOf(focused)) return;
        // Stopped before `use` runs, since closing the dialog or processing events there could
        // otherwise fire the timer again. Deletion is deferred because this code is running from
        // the timer's own signal.
        timer->stop();
        timer->deleteLater();
        use(*dialog);
    });
    timer->start(20);
}

// Today is Tuesday 15 December 2026.
class DaySeriesTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        clock.set(2026, 12, 15, 10);
    }
    std::filesystem::path seriesPath() const { return SeriesFile(agendaPath()); }
    void writeSeries(const Lines& lines) {
        std::ofstream out(seriesPath(), std::ios::binary);
        for (const std::string& line : lines) out << line << "\r\n";
    }
    // The side file's series, each as its line.
    Lines seriesLines() const {
        // Series are parsed and composed again, so tests compare their normal form and not the
        // bytes of the file. A missing file reads as empty text.
        std::ifstream in(seriesPath(), std::ios::binary);
        Lines lines;
        for (const Series& series :
             ReadSeriesText(std::string(std::istreambuf_iterator<char>(in), {})).series)
            lines.push_back(ComposeSeriesLine(series));
        return lines;
    }
    // Both files are written before the window opens, so that it starts from them. An empty
    // `series` still creates an empty side file.
    void openOn(const Lines& records, const Lines& series) {
        Lines file = records;
        file.push_back(kOtherDay);
        writeAgenda(file);
        writeSeries(series);
        openShown();
    }
    // The whole data file expected when the edited day holds `dayLines`. Sorting frees the tests
    // from giving the lines in file order.
    Lines fileWith(Lines dayLines) const {
        dayLines.push_back(kOtherDay);
        return Sorted(dayLines);
    }
};

// 21 December 2026 is a Monday, the third occurrence after the 7th and the 14th. Values are copied
// out while the editor is open and checked once it has closed, when the files can be compared as
// well.
TEST_F(DaySeriesTest, OccurrenceShownWithItsTextMarkAndWordsAndKeptComputed) {
    openOn({}, {kWeekly});
    clickDay(12, 21);
    QString text, tip, description, name;
    bool repeats = false;
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        text = editor.cell(TFormJour::kActionCol, kRow10H);
        repeats = editor.rowRepeats(kRow10H);
        QTableWidgetItem* item = editor.StringGrid1->item(kRow10H - 1, TFormJour::kActionCol);
        tip = item->toolTip();
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(editor.StringGrid1);
        QAccessibleInterface* cell = grid->tableInterface()->cellAt(kRow10H - 1, 2);
        description = cell->text(QAccessible::Description);
        name = cell->text(QAccessible::Name);
    }));
    EXPECT_EQ(text, QStringLiteral("Réunion"));
    EXPECT_TRUE(repeats);
    EXPECT_EQ(tip, QStringLiteral("↻ chaque lundi"));
    EXPECT_EQ(description, QStringLiteral("↻ chaque lundi"));
    EXPECT_EQ(name, QStringLiteral("10H, Réunion, répété"));
    // Nothing written: the occurrence stays computed.
    EXPECT_EQ(agendaFileLines(), fileWith({}));
    EXPECT_EQ(seriesLines(), Lines{kWeekly});
}

// Acknowledging needs a real line to carry the V, so one is written for the 21st alone. The series
// keeps its rule with no date taken out, because the record at the same date and hour stands in
// for the computed occurrence.
TEST_F(DaySeriesTest, AcknowledgedOccurrenceBecomesItsVLine) {
    openOn({}, {kWeekly});
    clickDay(12, 21);
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        ClickCell(editor, 2, kRow10H);
        QTest::mouseClick(editor.ButtonAcquiter, Qt::LeftButton);
    }));
    EXPECT_EQ(agendaFileLines(), fileWith({"26/12/21 10HV R\xE9union"}));
    EXPECT_EQ(seriesLines(), Lines{kWeekly});
}

// One way to answer the question about the occurrence of 21 December. `name` ends the name of the
// generated test, so it must be unique and hold just letters, digits or underscores. `day` leaves
// out kOtherDay, which fileWith adds.
struct AnswerCase {
    const char* name;
    const char* typed;  // null: the row cleared with Delete
    // One button text per expected box, in order, so its size is also the number of questions the
    // case must raise.
    QStringList answers;
    Lines day;     // the day's records after
    Lines series;  // the side file after
};
// GoogleTest calls this to print the parameter; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class EachAnswer : public DaySeriesTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(EachAnswer, DoesWhatItSays) {
    const AnswerCase& c = GetParam();
    openOn({}, {kWeekly});
    clickDay(12, 21);
    // Must be polling before the editor is used, since the questions come up during the typing or
    // the Delete key.
    Answers answers(c.answers);
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        if (c.typed != nullptr) {
            ReplaceAction(editor, kRow10H, QString::fromLatin1(c.typed));
            QTest::keyClick(OpenCellEditor(editor), Qt::Key_Return);
        } else {
            ClickCell(editor, 2, kRow10H);
            QTest::keyClick(editor.StringGrid1, Qt::Key_Delete);
        }
    }));
    // An assertion that stops the test, because front() below needs at least one recorded box.
    ASSERT_EQ(answers.seen().size(), static_cast<std::size_t>(c.answers.size()));
    const MessageBoxSeen& first = answers.seen().front();
    EXPECT_EQ(first.buttons,
              (QStringList{"Uniquement cette occurrence", "Cette occurrence et les suivantes",
                           "Toute la série", "Annuler"}));
    EXPECT_EQ(first.defaultButton, QStringLiteral("Uniquement cette occurrence"));
    EXPECT_EQ(first.escapeButton, QStringLiteral("Annuler"));
    EXPECT_TRUE(first.text.startsWith(QStringLiteral("« Réunion » se répète (↻ chaque lundi).")));
    // Only the cases that clear the whole series list a second answer. That confirmation defaults
    // to cancelling, so a hasty Return deletes nothing.
    if (answers.seen().size() > 1) {
        EXPECT_EQ(answers.seen()[1].defaultButton, QStringLiteral("Annuler"));
    }
    EXPECT_EQ(agendaFileLines(), fileWith(c.day));
    EXPECT_EQ(seriesLines(), c.series);
}

// The split falls on the clicked day: "Cette occurrence et les suivantes" ends the old series with
// UNTIL=20261220, the day before, and a change starts a second series on 26/12/21. Clearing one
// occurrence replaces the "-" field with the date 20261221, while changing one leaves the series
// line alone and writes an ordinary record for that day. Both cancelled cases must leave the two
// files as they were.
INSTANTIATE_TEST_SUITE_P(
    ChangeOrClear, EachAnswer,
    ::testing::Values(
        AnswerCase{"ChangedThisOne",
                   "Point",
                   {"Uniquement cette occurrence"},
                   {"26/12/21 10H  Point"},
                   {kWeekly}},
        AnswerCase{"ClearedThisOne",
                   nullptr,
                   {"Uniquement cette occurrence"},
                   {},
                   {"26/12/07 10H FREQ=WEEKLY;BYDAY=MO 20261221 R\xE9union"}},
        AnswerCase{"ChangedFollowing",
                   "Point",
                   {"Cette occurrence et les suivantes"},
                   {},
                   {"26/12/07 10H FREQ=WEEKLY;UNTIL=20261220;BYDAY=MO - R\xE9union",
                    "26/12/21 10H FREQ=WEEKLY;BYDAY=MO - Point"}},
        AnswerCase{"ClearedFollowing",
                   nullptr,
                   {"Cette occurrence et les suivantes"},
                   {},
                   {"26/12/07 10H FREQ=WEEKLY;UNTIL=20261220;BYDAY=MO - R\xE9union"}},
        AnswerCase{"ChangedWhole",
                   "Point",
                   {"Toute la série"},
                   {},
                   {"26/12/07 10H FREQ=WEEKLY;BYDAY=MO - Point"}},
        AnswerCase{
            "ClearedWholeConfirmed", nullptr, {"Toute la série", "Supprimer la série"}, {}, {}},
        AnswerCase{
            "ClearedWholeThenCancelled", nullptr, {"Toute la série", "Annuler"}, {}, {kWeekly}},
        AnswerCase{"Cancelled", "Point", {"Annuler"}, {}, {kWeekly}}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// The record is moved, not copied: its line leaves the data file and a series starting the same
// day replaces it. 15 December is a Tuesday, hence BYDAY=TU and the next occurrence on the 22nd.
TEST_F(DaySeriesTest, RecordMadeToRepeatWithTheKeyboardLeavesTheDayForItsSeries) {
    openOn({"26/12/15 10H  Cours"}, {});
    clickDay(12, 15);
    QString preview;
    bool marked = false;
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        // A mnemonic reaches only the active window, which a loaded machine makes late.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        ClickCell(editor, 2, kRow10H);
        EXPECT_TRUE(editor.ButtonRepeter->isVisible());
        EXPECT_TRUE(editor.ButtonRepeter->isEnabled());
        // Set up before Alt+R, which opens the dialog. Return then accepts the choices the dialog
        // opened with, and the preview is read first because the dialog may be gone afterwards.
        WithNextRepeatDialog([&](RepeatDialog& dialog) {
            preview = dialog.preview->text();
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(editor.StringGrid1, Qt::Key_R, Qt::AltModifier);
        // The dialog is answered from a timer, so the row may not be marked yet when keyClick
        // returns. The wait ends as soon as it is.
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.rowRepeats(kRow10H); }));
        marked = editor.rowRepeats(kRow10H);
    }));
    EXPECT_EQ(preview, QStringLiteral("↻ chaque mardi"));
    EXPECT_TRUE(marked);
    EXPECT_EQ(agendaFileLines(), fileWith({}));
    EXPECT_EQ(seriesLines(), Lines{"26/12/15 10H FREQ=WEEKLY;BYDAY=TU - Cours"});
    // A week later, its occurrence.
    clickDay(12, 22);
    QString next;
    // The day is opened again to show that the new series is computed for later dates without
    // reopening the main window.
    ASSERT_TRUE(
        useEditor([&](TFormJour& editor) { next = editor.cell(TFormJour::kActionCol, kRow10H); }));
    EXPECT_EQ(next, QStringLiteral("Cours"));
}

// A real V line at the date and hour of an occurrence is still marked as repeating. Clearing it
// must do two things: remove the line and add 20261221 to the dates the series leaves out. With
// the line alone removed, the computed occurrence would show again on that day.
TEST_F(DaySeriesTest, StandingInRecordClearedAsksAndTakesTheDayOut) {
    openOn({"26/12/21 10HV R\xE9union"}, {kWeekly});
    clickDay(12, 21);
    bool repeats = false;
    Answers answers({"Uniquement cette occurrence"});
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        repeats = editor.rowRepeats(kRow10H);
        ClickCell(editor, 2, kRow10H);
        QTest::keyClick(editor.StringGrid1, Qt::Key_Delete);
    }));
    EXPECT_TRUE(repeats);
    EXPECT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(agendaFileLines(), fileWith({}));
    EXPECT_EQ(seriesLines(), Lines{"26/12/07 10H FREQ=WEEKLY;BYDAY=MO 20261221 R\xE9union"});
}

// The line already exists, so the new text goes into it and its V is kept. Its date and hour don't
// change, so it still stands in for the occurrence of the 21st and the series needs no excluded
// date.
TEST_F(DaySeriesTest, StandingInRecordChangedStaysOrdinary) {
    openOn({"26/12/21 10HV R\xE9union"}, {kWeekly});
    clickDay(12, 21);
    Answers answers({});
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        ReplaceAction(editor, kRow10H, QStringLiteral("Point"));
        QTest::keyClick(OpenCellEditor(editor), Qt::Key_Return);
    }));
    EXPECT_TRUE(answers.seen().empty());
    EXPECT_EQ(agendaFileLines(), fileWith({"26/12/21 10HV Point"}));
    EXPECT_EQ(seriesLines(), Lines{kWeekly});
}

}  // namespace
