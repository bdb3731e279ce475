// A calendar followed, seen from the main window: read at start, circled,
// shown read only in the day editor, alarmed only when asked, never written
// into the data file; « Ne plus suivre » from the menu.
#include <QMenu>
#include <QTableWidgetItem>
#include <QTest>

#include "desktop/DesktopOverlay.h"
#include "grid/TCalendrier.h"
#include "remote/CalendarFollower.h"
#include "tests/remote/RemoteFixture.h"
#include "tests/support/MainWindowFixture.h"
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

}  // namespace
