// The ten-second tick seen from the window: pending flag, tip, painted message and its place.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "core/Alarm.h"
#include "desktop/DesktopOverlay.h"
#include "desktop/TIconForm.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/OverlayFinder.h"

namespace {
class AlarmTick : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        writeAgenda(
            {"26/03/10  9H  Dentiste", "26/03/10 14H  R\xE9union", "26/03/10 11HV Pharmacie"});
    }
    void TickAt(int hour, int minute, int second) {
        clock.set(2026, 3, 10, hour, minute, second);
        window->TimerAlarmeTimer(window->TimerAlarme);
    }
};

TEST_F(AlarmTick, PaintsTheFirstDueAlarmFromFiveMinutesBefore) {
    open();
    ASSERT_FALSE(alarmPending());  // normal mode: nothing scanned before the first tick
    TickAt(8, 54, 59);
    EXPECT_TRUE(alarmPending());
    EXPECT_EQ(window->TrayIcon->TipText, "14H  R\xE9union");
    EXPECT_EQ(ShownOverlay(), nullptr);

    TickAt(8, 55, 0);
    DesktopOverlay* overlay = ShownOverlay();
    ASSERT_NE(overlay, nullptr);
    const QString message = "Alarme calendrier: Dentiste";
    EXPECT_EQ(overlay->text(), message);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int measured = QFontMetrics(window->font()).horizontalAdvance(message);
    const QPoint asked((screen.width() - 4 * measured) / 2, screen.height() / 2);
    EXPECT_EQ(overlay->geometry(), LayOutOverlayText(asked, message, screen).box);
    EXPECT_EQ(overlay->geometry().topLeft(), asked);

    // Still the 9H line at 14:30 while it is not acknowledged.
    TickAt(14, 30, 0);
    EXPECT_EQ(ShownOverlay()->text(), message);
}

TEST_F(AlarmTick, NothingPendingLeavesTipAndScreenAlone) {
    writeAgenda({"26/03/10 11HV Pharmacie", "26/03/11  9H  Demain"});
    open();
    TickAt(10, 58, 0);
    EXPECT_FALSE(alarmPending());
    EXPECT_EQ(window->TrayIcon->TipText, "");
    EXPECT_EQ(ShownOverlay(), nullptr);
}

TEST_F(AlarmTick, TimerDrivesTheTick) {
    open();
    clock.set(2026, 3, 10, 13, 56, 0);
    window->TimerAlarme->setInterval(10);
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownOverlay() != nullptr; }, 2000));
    EXPECT_TRUE(alarmPending());
}

// Asked for left of the screen, a wide message is wrapped on it instead.
TEST_F(AlarmTick, WideMessageIsWrappedOnTheScreen) {
    writeAgenda({"26/03/10  9H  " + std::string(300, 'W')});
    open();
    TickAt(9, 0, 0);
    DesktopOverlay* overlay = ShownOverlay();
    ASSERT_NE(overlay, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int measured = QFontMetrics(window->font()).horizontalAdvance(overlay->text());
    const QPoint asked((screen.width() - 4 * measured) / 2, screen.height() / 2);
    ASSERT_LT(asked.x(), 0);
    const OverlayLayout layout = LayOutOverlayText(asked, overlay->text(), screen);
    EXPECT_EQ(overlay->geometry(), layout.box);
    EXPECT_EQ(overlay->geometry().left(), 0);
    EXPECT_EQ(layout.lines.size(), 3);
}
// Red pixels of `month`'s grid in what the screen shows of the window.
int RedOnScreen(TForm1& window, TCalendrier* grid) {
    const QRect area(grid->mapTo(&window, QPoint(0, 0)), grid->size());
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().copy(area);
    int red = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    }
    return red;
}

// Nothing else may repaint the grids at midnight: the first tick of the new
// day moves today's circle, on the screen.
TEST_F(AlarmTick, TheFirstTickOfADayMovesTodaysCircle) {
    clock.set(2026, 3, 31, 23, 59, 55);
    TForm1& form = openShown();
    TCalendrier* march = monthGrid(3);
    TCalendrier* april = monthGrid(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RedOnScreen(form, march) > 0; }));
    const int marchBefore = RedOnScreen(form, march);
    const int aprilBefore = RedOnScreen(form, april);

    clock.set(2026, 4, 1, 0, 0, 5);
    window->TimerAlarmeTimer(window->TimerAlarme);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return RedOnScreen(form, march) < marchBefore && RedOnScreen(form, april) > aprilBefore;
    }));
}
}  // namespace
