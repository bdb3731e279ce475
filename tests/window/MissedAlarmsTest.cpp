// « Alarmes manquées »: what came due while no tick ran, listed once, and
// acknowledged from the list.
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "core/AlarmState.h"
#include "grid/TCalendrier.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/DayEditorGrid.h"
#include "ui/MissedAlarmsWindow.h"
#include "ui/TFormJour.h"

namespace {

// A V after the hour marks a record as acknowledged, so the 22H one must stay out of the lists.
// The others fall in the afternoon, in the evening and on the next morning, which lets a test
// choose by its clock which of them have come due.
const Lines kRecords = {
    "26/03/09 15H  Appeler Marie",
    "26/03/09 21H  R\xE9union <b>budget</b>",
    "26/03/09 22HV D\xE9j\xE0 vu",
    "26/03/10  9H  Dentiste",
};

class MissedAlarms : public MainWindowFixture {
  protected:
    // The file is written before a test calls open(). A test that needs other records writes over
    // it first.
    void SetUp() override {
        MainWindowFixture::SetUp();
        writeAgenda(kRecords);
    }
    // Sets the clock, then calls the timer's handler directly, so a night passes without waiting.
    // The window must be open already; the day is one of March 2026.
    void TickAt(int day, int hour, int minute = 0) {
        clock.set(2026, 3, day, hour, minute);
        window->TimerAlarmeTimer(window->TimerAlarme);
    }
};

TEST_F(MissedAlarms, OneNightAsleepListsWhatCameDueOnceInOneWindow) {
    clock.set(2026, 3, 9, 14, 0);
    open();
    TickAt(9, 14, 0);
    // A second tick at the same time leaves no gap, so nothing counts as missed.
    TickAt(9, 14, 0);
    EXPECT_TRUE(missedRows().empty());
    // The lid closed at 14:00, opened the next morning.
    TickAt(10, 8, 0);
    // Between 14:00 and 8:00 the 15H and 21H records came due. The 22H one is acknowledged, and
    // the 9H one is not due before 8:55. Rows run from the oldest on and leave out the date, which
    // has its own column.
    EXPECT_EQ(missedRows(), (std::vector<QString>{"15H Appeler Marie",
                                                  QString::fromUtf8("21H Réunion <b>budget</b>")}));
    MissedAlarmsWindow* shown = window->missedAlarmsWindow();
    EXPECT_EQ(shown->windowTitle(), "Alarmes manquées");
    EXPECT_EQ(shown->table->item(0, 0)->text(),
              QLocale().toString(QDate(2026, 3, 9), "dddd d MMMM yyyy"));
    // Another gap adds nothing already listed, to the same window.
    TickAt(10, 8, 30);
    // 8:30 is still ahead of 8:55, so the second gap brings nothing new, and the two rows are not
    // doubled.
    EXPECT_EQ(missedRows().size(), 2u);
    shown->closeButton->click();
    EXPECT_TRUE(missedRows().empty());
    TickAt(10, 9, 30);
    EXPECT_TRUE(missedRows().empty());
    // Closed is not acknowledged, and a new start does not list them again.
    EXPECT_EQ(agendaFileLines(), Sorted(kRecords));
    window.reset();
    clock.set(2026, 3, 10, 12, 0);
    open();
    EXPECT_TRUE(missedRows().empty());
}

TEST_F(MissedAlarms, AtStartFromTheLastTickAndAcknowledgedRowByRowOrAll) {
    // Written before open(), since the gap is measured at start from this time to the clock's
    // 9:30.
    writeLastTick("2026-03-09 14:00:00");
    clock.set(2026, 3, 10, 9, 30);
    open();
    // The 9H record came due at 8:55: listed, and still the alarm text.
    ASSERT_EQ(missedRows().size(), 3u);
    MissedAlarmsWindow* shown = window->missedAlarmsWindow();
    // The button sits in the table as a cell widget, in column 3 of its row. The cast gives null
    // if something else is there.
    auto* first = qobject_cast<QPushButton*>(shown->table->cellWidget(0, 3));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->accessibleName().startsWith("Acquitter : "))
        << first->accessibleName().toStdString();
    EXPECT_TRUE(first->accessibleName().endsWith("15H Appeler Marie"));
    first->click();
    EXPECT_EQ(missedRows().size(), 2u);
    Lines expected = kRecords;
    // The V takes the place of the first of the two spaces after the hour, so the line keeps its
    // length and the text does not shift.
    expected[0] = "26/03/09 15HV Appeler Marie";
    EXPECT_EQ(agendaFileLines(), Sorted(expected));

    shown->acknowledgeAllButton->click();
    EXPECT_TRUE(missedRows().empty());
    expected[1] = "26/03/09 21HV R\xE9union <b>budget</b>";
    // Index 2 is passed over because that record had its V from the start.
    expected[3] = "26/03/10  9HV Dentiste";
    EXPECT_EQ(agendaFileLines(), Sorted(expected));
    EXPECT_FALSE(alarmPending());
}

TEST_F(MissedAlarms, ArgumentModeStaysForTheList) {
    // The 9H record is already acknowledged, so the missed one alone has to keep the window from
    // quitting.
    writeAgenda({"26/03/09 15H  Appeler Marie", "26/03/10  9HV Dentiste"});
    writeLastTick("2026-03-09 14:00:00");
    TForm1& form = open({"--tray"});
    EXPECT_FALSE(form.quitPosted());
    ASSERT_EQ(missedRows().size(), 1u);
    window->missedAlarmsWindow()->acknowledgeAllButton->click();
    EXPECT_EQ(agendaFileLines(), (Lines{"26/03/09 15HV Appeler Marie", "26/03/10  9HV Dentiste"}));
}

// Each case gives no usable gap or an empty one: no last tick, one later than the clock, one 30
// seconds old although the 9H record comes due at 8:55 in between, and one weeks old with the
// clock still ahead of the first record at 15H.
TEST_F(MissedAlarms, NoGapNoList) {
    const struct {
        const char* name;
        const char* lastTick;  // null: none kept
        int day, hour, minute;
    } cases[] = {
        {"first start ever", nullptr, 10, 9, 30},
        {"clock set back", "2026-03-10 20:00:00", 10, 9, 30},
        {"a minute only", "2026-03-10 08:54:30", 10, 8, 55},
        {"more than seven days, nothing in the last seven", "2026-02-01 08:00:00", 9, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window goes before its state file is removed, so that a case starts with nothing
        // left by the one before.
        window.reset();
        std::filesystem::remove(AlarmStateFile(agendaPath()));
        if (c.lastTick != nullptr) writeLastTick(c.lastTick);
        clock.set(2026, 3, c.day, c.hour, c.minute);
        open();
        EXPECT_TRUE(missedRows().empty());
    }
}

TEST_F(MissedAlarms, ALeadSetInTheEditorIsKeptAndMovesTheAlarm) {
    writeAgenda({"26/03/10 14H  R\xE9union"});
    clock.set(2026, 3, 10, 12, 0);
    openShown();
    clickDay(3, 10);
    ASSERT_TRUE(useEditor([](TFormJour& editor) {
        editor.StringGrid1->focusCell(2, 8);  // 14H
        editor.EditPrevenir->setFocus();
        // Selected so that the typed 90 replaces the lead shown instead of being added to its
        // digits.
        editor.EditPrevenir->selectAll();
        QTest::keyClicks(editor.EditPrevenir, "90");
    }));
    std::ifstream state(AlarmStateFile(agendaPath()), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(state)), {});
    // The lead is kept in the state file under the record's date and hour, not in the record,
    // whose line is unchanged in the check below.
    EXPECT_NE(text.find("AVANCE 90 26/03/10 14H\r\n"), std::string::npos) << text;
    // 14:00 less 90 minutes is 12:30: one minute earlier nothing is due, and at 12:30 the record
    // is.
    TickAt(10, 12, 29);
    EXPECT_FALSE(window->agenda().checkAlarms().due);
    TickAt(10, 12, 30);
    EXPECT_EQ(window->agenda().checkAlarms().due, "26/03/10 14H  R\xE9union");
    EXPECT_EQ(DayHintText(*agendaLines(), nullptr, clock.now(),
                          [this](std::string_view line) {
                              return LeadMinutesOf(window->agenda().alarmState().state(), line);
                          }),
              QString::fromUtf8("14H  Réunion (prévenir 90 min avant)"));
}

}  // namespace
