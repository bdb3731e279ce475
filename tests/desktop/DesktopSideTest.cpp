// The one side the tick's result goes to: the tip, the alarm text and the
// notification follow the same check; a box open keeps the notification.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include "desktop/DesktopOverlay.h"
#include "desktop/DesktopSide.h"
#include "desktop/TIconForm.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/OverlayFinder.h"

namespace {

const std::string kNine = "26/03/10  9H  Dentiste";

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
    side.showAlarm({.pending = true, .tip = "14H  R\xE9union", .due = kNine});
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
    side.showAlarm({.pending = true, .tip = "9H  Dentiste", .due = kNine});
    server.answer(5);
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
    side.showAlarm({});  // the day editor holds its day out of the list
    EXPECT_TRUE(server.closes.empty());
    box.hide();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    side.showAlarm({});
    EXPECT_EQ(server.closes, std::vector<quint32>{5});
}

TEST_F(DesktopSideTest, TheTipAloneAtCreation) {
    side.showTip({.pending = true, .tip = "9H  Dentiste", .due = kNine});
    EXPECT_EQ(tray.TipText, "9H  Dentiste");
    EXPECT_EQ(ShownOverlay(), nullptr);
    EXPECT_TRUE(server.posts.empty());
    side.showTip({});
    EXPECT_EQ(tray.TipText, "9H  Dentiste");
}

}  // namespace
