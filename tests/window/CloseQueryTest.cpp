// Closing the main window: the warning when an alarm is pending, then the release.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "desktop/TIconForm.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"

namespace {
// No answer is armed for a message box here, so a warning opened by mistake would hold up close()
// instead of passing unnoticed.
TEST_F(MainWindowFixture, ClosesWithoutAskingWhenNothingIsPending) {
    TForm1& form = open();
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(agendaLines(), nullptr);
    for (TCalendrier* grid : form.months->grids()) EXPECT_EQ(grid->AgendaLines(), nullptr);
    // A tick after the release finds no list and nothing pending.
    form.TimerAlarmeTimer(form.TimerAlarme);
    EXPECT_FALSE(alarmPending());
}

TEST_F(MainWindowFixture, PendingAlarmAsksFirst) {
    writeAgenda({"26/03/10 15H  <b>R\xE9union</b> & co"});
    TForm1& form = open({"x"});
    ASSERT_TRUE(alarmPending());
    form.show();

    MessageBoxSeen seen;
    // Armed before close(), which does not return while the warning is open.
    AnswerMessageBox("Annuler", &seen);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(agendaLines(), nullptr);
    EXPECT_TRUE(alarmPending());
    EXPECT_EQ(seen.caption, "Avertissement");
    // The box shows the record without its date: "26/03/10 15H  ..." gives "15H  ...". The byte E9
    // has become é, and the tags and the & stand as typed because the format is plain text.
    EXPECT_EQ(seen.text, "Une alarme est programmée\n15H  <b>Réunion</b> & co\nFERMER ?");
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, (QStringList{"&Oui", "Annuler"}));
    EXPECT_EQ(seen.defaultButton, "&Oui");
    EXPECT_EQ(seen.escapeButton, "Annuler");

    // The answer is named without the mnemonic: "Oui" presses the button whose text is "&Oui".
    AnswerMessageBox("Oui", &seen);
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(agendaLines(), nullptr);
}

// Calls the query directly, without closing the window. The line break expected right after the
// 100 letters shows that nothing was cut from the end of the action.
TEST_F(MainWindowFixture, WarningShowsTheWholeTipText) {
    const std::string action(100, 'a');
    writeAgenda({"26/03/10 15H  " + action});
    TForm1& form = open({"x"});
    MessageBoxSeen seen;
    AnswerMessageBox("Annuler", &seen);
    EXPECT_FALSE(form.FormCloseQuery(&form));
    EXPECT_TRUE(seen.text.contains(QString::fromStdString("15H  " + action + "\n")));
}
}  // namespace

namespace {
TEST_F(MainWindowFixture, MinimizingHidesIntoTheTrayOnlyWhenThereIsOne) {
    TForm1& form = open();
    form.show();
    form.showMinimized();
    // The hide may come after showMinimized() has returned, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 2000));
    EXPECT_TRUE(form.TrayIcon->findChild<QSystemTrayIcon*>("TrayIcon")->isVisible());

    form.TrayIcon->RestoreFromTray();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());

    form.TrayIcon->forceTrayAvailable(false);
    form.showMinimized();
    // Staying visible gives nothing to wait for, so a short pause leaves time for a late hide to
    // show itself.
    QTest::qWait(50);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isMinimized());
}
}  // namespace
