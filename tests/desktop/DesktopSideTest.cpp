// The one side the tick's result goes to: the tip, the alarm text and the
// notification follow the same check; a box open keeps the notification.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include "desktop/DesktopOverlay.h"
#include "desktop/DesktopSide.h"
#include "desktop/TIconForm.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/OverlayFinder.h"

namespace {

// Hands DesktopSide one check result after another and watches what becomes of it in the tray's
// tip and menu, in the overlay text and in the notices that FakeNotificationServer records. State
// carries over between calls, so the order within a test matters: a notice is posted, answer(5)
// gives it the id 5, and a later close or action refers to that id. An empty result stands for a
// check that found nothing due.
const std::string kNine = "26/03/10  9H  Dentiste";

// side is declared last because it is built from window and tray, which must exist first. Members
// are destroyed in reverse, so side goes before the server, tray and window it works with.
class DesktopSideTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tray.forceTrayAvailable(true);
        side.notifyThrough(server);
    }
    FakeNotificationServer server;
    QWidget window;
    TIconForm tray{nullptr};
    DesktopSide side{window, tray};
};

TEST_F(DesktopSideTest, TipMessageAndNotificationFollowOneCheck) {
    // The tip and the due record name different appointments, which tells the outputs apart: the
    // tip shows the 14H one, the overlay and the notification the 9H one without its date and
    // hour.
    side.showAlarm({.pending = true,
                    .tip = "14H  R\xE9union",
                    .due = kNine,
                    .dueRecords = {kNine},
                    .sound = false});
    EXPECT_EQ(tray.TipText, "14H  R\xE9union");
    DesktopOverlay* overlay = ShownOverlay();
    ASSERT_NE(overlay, nullptr);
    // Its place in the window's font: AlarmTickTest.
    EXPECT_EQ(overlay->text(), QStringLiteral("Alarme calendrier: Dentiste"));
    ASSERT_EQ(server.posts.size(), 1u);
    EXPECT_EQ(server.posts[0].notice.body, QStringLiteral("Dentiste"));
    server.answer(5);

    // Nothing pending any more: the tip stays, the notification goes; the
    // text waits for its acknowledgement.
    side.showAlarm({});
    EXPECT_EQ(tray.TipText, "14H  R\xE9union");
    EXPECT_EQ(server.closes, std::vector<quint32>{5});
    EXPECT_NE(ShownOverlay(), nullptr);
    side.ClearDesktopMessage();
    EXPECT_EQ(ShownOverlay(), nullptr);
}

TEST_F(DesktopSideTest, AnOpenBoxKeepsTheNotification) {
    side.showAlarm({.pending = true,
                    .tip = "9H  Dentiste",
                    .due = kNine,
                    .dueRecords = {kNine},
                    .sound = false});
    server.answer(5);
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    // The next check must not run before Qt reports the box as the active modal widget, or it
    // would close the notification as usual.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
    side.showAlarm({});  // the day editor holds its day out of the list
    EXPECT_TRUE(server.closes.empty());
    box.hide();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    side.showAlarm({});
    EXPECT_EQ(server.closes, std::vector<quint32>{5});
}

TEST_F(DesktopSideTest, TheTipAloneAtCreation) {
    // The same result given to showAlarm would also put up the text and post a notice; showTip
    // stops at the tip.
    side.showTip({.pending = true,
                  .tip = "9H  Dentiste",
                  .due = kNine,
                  .dueRecords = {kNine},
                  .sound = false});
    EXPECT_EQ(tray.TipText, "9H  Dentiste");
    EXPECT_EQ(ShownOverlay(), nullptr);
    EXPECT_TRUE(server.posts.empty());
    side.showTip({});
    EXPECT_EQ(tray.TipText, "9H  Dentiste");
}

TEST_F(DesktopSideTest, ANewlyDueRecordsNotificationCarriesTheSoundOnceAndOffersASnooze) {
    const std::string ten = "26/03/10 10H  Banque";
    std::vector<std::pair<std::vector<std::string>, int>> snoozed;
    QObject::connect(&side, &DesktopSide::snoozeRequested,
                     [&](const std::vector<std::string>& lines, int minutes) {
                         snoozed.emplace_back(lines, minutes);
                     });
    side.showAlarm(
        {.pending = true, .tip = "", .due = kNine, .dueRecords = {kNine}, .sound = true});
    ASSERT_EQ(server.posts.size(), 1U);
    EXPECT_TRUE(server.posts[0].notice.sound);
    EXPECT_TRUE(server.posts[0].notice.actions.contains(QStringLiteral("Rappeler dans 10 min")));
    server.answer(5);
    // ten becomes due while kNine is still the record notified: no second notice is posted, yet
    // ten's sound counts as used, so its own notice later is silent.
    side.showAlarm(
        {.pending = true, .tip = "", .due = kNine, .dueRecords = {kNine, ten}, .sound = true});
    EXPECT_EQ(server.posts.size(), 1U);
    // The snooze carries the record the notice was posted for, not the whole due list, so ten
    // stays out of it although both are due.
    emit server.actionInvoked(5, QStringLiteral("rappeler"));
    ASSERT_EQ(snoozed.size(), 1U);
    EXPECT_EQ(snoozed[0].first, std::vector<std::string>{kNine});
    EXPECT_EQ(snoozed[0].second, 10);

    // Snoozed: the next record is notified, without the sound it had already.
    side.showAlarm({.pending = true, .tip = "", .due = ten, .dueRecords = {ten}, .sound = true});
    ASSERT_EQ(server.posts.size(), 2U);
    EXPECT_FALSE(server.posts[1].notice.sound);
    // Back when its time came: notified as if just due, with the sound.
    side.showAlarm(
        {.pending = true, .tip = "", .due = kNine, .dueRecords = {kNine, ten}, .sound = true});
    ASSERT_EQ(server.posts.size(), 3U);
    EXPECT_TRUE(server.posts[2].notice.sound);
    // Sound off: nothing carries it.
    side.showAlarm({});
    // The empty check just before forgets kNine, so it is posted as newly due again and only sound
    // = false keeps it silent.
    side.showAlarm(
        {.pending = true, .tip = "", .due = kNine, .dueRecords = {kNine}, .sound = false});
    ASSERT_EQ(server.posts.size(), 4U);
    EXPECT_FALSE(server.posts[3].notice.sound);
    EXPECT_FALSE(tray.PopupMenu->actions().isEmpty());
}

TEST_F(DesktopSideTest, TheTrayOffersTheDueRecordsAndKeepsThemWhileABoxIsOpen) {
    // Counts by label, so the menu's fixed entries do not enter the result.
    const auto acknowledgeEntries = [this] {
        int count = 0;
        for (const QAction* a : tray.PopupMenu->actions())
            count += a->text().startsWith(QStringLiteral("Acquitter : "));
        return count;
    };
    side.showAlarm(
        {.pending = true, .tip = "", .due = kNine, .dueRecords = {kNine}, .sound = false});
    EXPECT_EQ(acknowledgeEntries(), 1);
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
    // With the modal box open an empty check leaves the entry in place; the same call once the box
    // is gone removes it.
    side.showAlarm({});
    EXPECT_EQ(acknowledgeEntries(), 1);
    box.hide();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    side.showAlarm({});
    EXPECT_EQ(acknowledgeEntries(), 0);
}

}  // namespace
