// The due record's desktop notification seen from the main window: closed
// when the day editor acknowledges the record, and its "Acquitter" saving
// the V as the editor does, at once or once the editor is closed.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/Alarm.h"
#include "desktop/DesktopSide.h"
#include "tests/editor/EditorDriver.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/OverlayFinder.h"
#include "ui/TFormJour.h"

namespace {

constexpr int kNineRow = 3;  // 7H is row 1

class AlarmNotification : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        writeAgenda({"26/03/10  9H  Dentiste", "26/03/10 14H  R\xE9union"});
        clock.set(2026, 3, 10, 9, 0, 0);
        openShown();
        window->desktop().notifyThrough(server);
        Tick();
        ASSERT_EQ(server.posts.size(), 1u);
        EXPECT_EQ(server.posts[0].notice.body, QStringLiteral("Dentiste"));
        server.answer(12);
        ASSERT_NE(ShownOverlay(), nullptr);
    }
    void Tick() { window->TimerAlarmeTimer(window->TimerAlarme); }
    void ChooseAcquitter() { emit server.actionInvoked(12, QStringLiteral("acquitter")); }

    FakeNotificationServer server;
};

const Lines kAcknowledged = {"26/03/10  9HV Dentiste", "26/03/10 14H  R\xE9union"};

TEST_F(AlarmNotification, ClosedWhenTheEditorAcknowledges) {
    clickDay(3, 10);
    ASSERT_TRUE(useEditor([](TFormJour& editor) {
        ClickCell(editor, 2, kNineRow);
        QTest::mouseClick(editor.ButtonAcquiter, Qt::LeftButton);
    }));
    EXPECT_TRUE(server.closes.empty());
    Tick();
    EXPECT_EQ(server.closes, std::vector<quint32>{12});
    EXPECT_EQ(agendaFileLines(), kAcknowledged);
}

TEST_F(AlarmNotification, AcquitterSavesTheVAndErasesTheText) {
    ChooseAcquitter();
    EXPECT_EQ(agendaFileLines(), kAcknowledged);
    EXPECT_EQ(ShownOverlay(), nullptr);
    EXPECT_TRUE(alarmPending());  // 14H is still to come
    EXPECT_EQ(server.closes, std::vector<quint32>{12});
    Tick();
    EXPECT_EQ(ShownOverlay(), nullptr);
    EXPECT_EQ(server.posts.size(), 1u);
}

TEST_F(AlarmNotification, AcquitterWaitsForTheOpenEditor) {
    clickDay(3, 10);
    ASSERT_TRUE(useEditor([this](TFormJour&) {
        ChooseAcquitter();
        Tick();  // the timer runs while the editor is open
    }));
    EXPECT_EQ(agendaFileLines(), Lines({"26/03/10  9H  Dentiste", "26/03/10 14H  R\xE9union"}));
    Tick();
    EXPECT_EQ(agendaFileLines(), kAcknowledged);
    EXPECT_EQ(ShownOverlay(), nullptr);
    EXPECT_EQ(server.closes, std::vector<quint32>{12});
}

TEST_F(AlarmNotification, AnotherCopysRecordIsLeftAlone) {
    // Acknowledged and changed by another copy meanwhile: nothing to mark.
    writeAgenda({"26/03/10  9HV Dentiste chez Paul", "26/03/10 14H  R\xE9union"});
    ChooseAcquitter();
    EXPECT_EQ(agendaFileLines(),
              Lines({"26/03/10  9HV Dentiste chez Paul", "26/03/10 14H  R\xE9union"}));
    EXPECT_EQ(server.closes, std::vector<quint32>{12});
}

}  // namespace
