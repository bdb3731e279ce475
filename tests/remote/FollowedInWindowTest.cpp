// A calendar followed, seen from the main window: read at start, circled,
// shown read only in the day editor, alarmed only when asked, never written
// into the data file; « Ne plus suivre » from the menu.
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTest>

#include "core/AgendaLines.h"
#include "desktop/DesktopOverlay.h"
#include "desktop/TIconForm.h"
#include "grid/TCalendrier.h"
#include "remote/CalendarFollower.h"
#include "tests/remote/RemoteFixture.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "tests/support/OverlayFinder.h"
#include "ui/DayEditorGrid.h"
#include "ui/TFormJour.h"

namespace {

class FollowedInWindow : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The followed list lives in the user's data folder: this test's own.
        savedData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toLocal8Bit());
        server.put("club.ics", Calendar({Event("a", "20260310T140000", "Piscine")}));
        FollowedList(FollowedFolder(agendaPath()))
            .update([this](std::vector<FollowedCalendar>& calendars) {
                FollowedCalendar club;
                club.id = QStringLiteral("c1");
                club.address = *FollowAddress(server.address("club.ics"));
                club.name = QStringLiteral("Club");
                calendars.push_back(club);
            });
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        qputenv("XDG_DATA_HOME", savedData_);
    }
    TForm1& openRead() {
        TForm1& form = open();
        EXPECT_TRUE(QTest::qWaitFor(
            [&form] {
                return !form.follower().reading() &&
                       form.follower().hasFollowed(BuildDate(2026, 3, 10));
            },
            20000));
        return form;
    }
    // The last good copy on disk, as an earlier run left it: today's event
    // at 14H, and whether alarms are asked from the calendar.
    void keepCopy(bool alarms) {
        FollowedList list(FollowedFolder(agendaPath()));
        list.writeCopy(
            QStringLiteral("c1"),
            QByteArray::fromStdString(Calendar({Event("a", "20260310T140000", "Piscine")})));
        list.update([alarms](std::vector<FollowedCalendar>& calendars) {
            calendars.at(0).alarms = alarms;
        });
    }
    void tickAt(int hour, int minute) {
        clock.set(2026, 3, 10, hour, minute, 0);
        window->TimerAlarmeTimer(window->TimerAlarme);
    }

    CalendarServer server;
    QByteArray savedData_;
};

TEST_F(FollowedInWindow, CircledAndReadOnlyInTheEditorNeverInTheFile) {
    writeAgenda({"26/03/10  9HV Dentiste"});
    TForm1& form = openRead();
    EXPECT_TRUE(monthGrid(3)->HasFollowedMark(BuildDate(2026, 3, 10)));
    EXPECT_FALSE(monthGrid(3)->HasFollowedMark(BuildDate(2026, 3, 11)));

    clickDay(3, 10);
    QString shown;
    bool editable = true;
    int addedRows = 0;
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        addedRows = editor.rowCount() - 1 - TFormJour::kHourRows;
        const int row = editor.rowCount() - 1;
        shown = editor.cell(TFormJour::kHourCol, row) + QLatin1Char('|') +
                editor.cell(TFormJour::kActionCol, row);
        editable = editor.StringGrid1->item(TFormJour::TableRow(row), TFormJour::kActionCol)
                       ->flags()
                       .testFlag(Qt::ItemIsEditable);
        editor.clearRow(row);  // refused: nothing to clear
        EXPECT_EQ(editor.cell(TFormJour::kActionCol, row), QStringLiteral("Piscine  (Club)"));
    }));
    EXPECT_EQ(addedRows, 1);
    EXPECT_EQ(shown, QStringLiteral("14H|Piscine  (Club)"));
    EXPECT_FALSE(editable);
    EXPECT_EQ(agendaFileLines(), (Lines{"26/03/10  9HV Dentiste"}));
    (void)form;
}

TEST_F(FollowedInWindow, AlarmsOnlyWhenAskedAndAcknowledgedWithoutARecord) {
    TForm1& form = openRead();
    tickAt(13, 56);
    EXPECT_EQ(ShownOverlay(), nullptr);
    EXPECT_FALSE(alarmPending());

    form.follower().setAlarms(QStringLiteral("c1"), true);
    tickAt(13, 56);
    ASSERT_NE(ShownOverlay(), nullptr);
    EXPECT_EQ(ShownOverlay()->text(), QStringLiteral("Alarme calendrier: Piscine"));

    form.acknowledgeAlarm("26/03/10 14H  Piscine");
    EXPECT_EQ(ShownOverlay(), nullptr);
    tickAt(14, 10);
    EXPECT_EQ(ShownOverlay(), nullptr);
    EXPECT_EQ(readAgenda(), "");

    // Kept beside the calendar: a later start does not ring it again.
    window.reset();
    openRead();
    tickAt(14, 20);
    EXPECT_EQ(ShownOverlay(), nullptr);
    EXPECT_FALSE(alarmPending());
}

TEST_F(FollowedInWindow, MenuLineSaysItsStateAndStopsFollowing) {
    TForm1& form = openRead();
    emit form.PopupMenu1->aboutToShow();
    QMenu* line = nullptr;
    for (QAction* action : form.PopupMenu1->actions()) {
        if (action->menu() != nullptr) line = action->menu();
    }
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->title().startsWith(QStringLiteral("« Club » : lu le ")))
        << line->title().toStdString();
    QAction* stop = nullptr;
    for (QAction* action : line->actions()) {
        if (action->text() == QStringLiteral("Ne plus suivre")) stop = action;
    }
    ASSERT_NE(stop, nullptr);
    stop->trigger();
    EXPECT_TRUE(form.follower().calendars().empty());
    EXPECT_FALSE(monthGrid(3)->HasFollowedMark(BuildDate(2026, 3, 10)));
    emit form.PopupMenu1->aboutToShow();
    for (QAction* action : form.PopupMenu1->actions()) EXPECT_EQ(action->menu(), nullptr);
}

// Argument mode decides from the copy on disk before asking the server
// anything: an event today keeps it running when alarms are asked from its
// calendar, and is then the tip and the alarm as a record would be.
TEST_F(FollowedInWindow, ArgumentModeStaysForTodaysEventOnlyWithAlarmsAsked) {
    writeAgenda({"26/03/10  9HV Dentiste"});
    keepCopy(false);
    EXPECT_TRUE(open({"--tray"}).quitPosted());
    window.reset();
    EXPECT_TRUE(server.requests().empty());

    keepCopy(true);
    TForm1& form = open({"--tray"});
    EXPECT_FALSE(form.quitPosted());
    EXPECT_TRUE(alarmPending());
    EXPECT_EQ(form.TrayIcon->TipText, std::string(HintText("26/03/10 14H  Piscine")));
    tickAt(13, 56);
    ASSERT_NE(ShownOverlay(), nullptr);
    EXPECT_EQ(ShownOverlay()->text(), QStringLiteral("Alarme calendrier: Piscine"));
    // Staying, it reads the calendar again.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !server.requests().empty(); }, 10000));
}

// An event of a calendar followed with alarms that came due while no tick
// ran is listed as a record is, with its calendar's name; acknowledged
// there, it is kept beside the calendar and the data file is left alone.
TEST_F(FollowedInWindow, MissedEventListedWithItsCalendarAndAcknowledgedBesideIt) {
    writeAgenda({"26/03/10  9HV Dentiste"});
    for (const bool alarms : {false, true}) {
        SCOPED_TRACE(alarms);
        window.reset();
        keepCopy(alarms);
        writeLastTick("2026-03-10 08:00:00");
        clock.set(2026, 3, 10, 15, 0, 0);
        open();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->follower().copiesRead(); }, 20000));
        if (!alarms) {
            EXPECT_TRUE(missedRows().empty());
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return !missedRows().empty(); }, 10000));
        EXPECT_EQ(missedRows(), std::vector<QString>{QStringLiteral("14H Piscine  (Club)")});
        window->missedAlarmsWindow()->acknowledgeAllButton->click();
        EXPECT_TRUE(missedRows().empty());
        EXPECT_FALSE(alarmPending());
        EXPECT_EQ(agendaFileLines(), (Lines{"26/03/10  9HV Dentiste"}));
        const std::vector<FollowedCalendar> kept =
            FollowedList(FollowedFolder(agendaPath())).read();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(kept[0].acknowledged.contains("26/03/10 14H  Piscine"));
    }
}

// A webcal:// link a later start handed over: the question is asked by this
// window with the address filled in.
TEST_F(FollowedInWindow, HandedOverAddressIsAskedWithItFilledIn) {
    TForm1& form = openRead();
    QString asked;
    bool followable = false;
    AnswerNextModal([&](QWidget* modal) {
        auto* address = modal->findChild<QLineEdit*>(QStringLiteral("address"));
        auto* follow = modal->findChild<QPushButton*>(QStringLiteral("accept"));
        if (address != nullptr) asked = address->text();
        if (follow != nullptr) followable = follow->isEnabled();
        modal->close();
    });
    form.followHandedOver(QStringLiteral("webcal://example.org/club.ics"), {});
    ASSERT_TRUE(QTest::qWaitFor([&asked] { return !asked.isEmpty(); }, 10000));
    EXPECT_EQ(asked, QStringLiteral("webcal://example.org/club.ics"));
    EXPECT_TRUE(followable);
    EXPECT_EQ(form.follower().calendars().size(), 1u);
}

}  // namespace
