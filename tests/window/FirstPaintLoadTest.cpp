// A window that reads its data file after its first paint: nothing runs on
// the list before it is read, and the argument mode still reads at once.
#include <QTest>
#include <QTimer>

#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "tests/support/MainWindowFixture.h"

namespace {
const Lines kRecords = {"26/03/10  9H  Dentiste", "26/03/11 15H  Garage"};

class FirstPaintLoad : public MainWindowFixture {
  protected:
    TForm1& openLate(bool argumentMode = false) {
        window = std::make_unique<TForm1>(agendaPath(), argumentMode, AgendaLoad::AfterFirstPaint);
        return *window;
    }
};

TEST_F(FirstPaintLoad, ReadsTheFileOnceTheWindowIsPainted) {
    writeAgenda(kRecords);
    TForm1& form = openLate();
    ASSERT_NE(agendaLines(), nullptr);
    EXPECT_EQ(agendaLines()->size(), 0u);  // the grids show no marks yet
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return agendaLines()->size() == 2; }, 5000));
    EXPECT_EQ(sortedListLines(), kRecords);
}

TEST_F(FirstPaintLoad, ACommandBeforeThePaintReadsTheFileFirst) {
    writeAgenda(kRecords);
    TForm1& form = openLate();
    clock.set(2026, 3, 10, 8, 56, 0);
    form.TimerAlarmeTimer(form.TimerAlarme);
    EXPECT_EQ(sortedListLines(), kRecords);
    EXPECT_TRUE(alarmPending());
    // Read once: a later paint does not read again over the list.
    agendaLines()->clear();
    form.show();
    QTest::qWait(50);
    EXPECT_EQ(agendaLines()->size(), 0u);
}

TEST_F(FirstPaintLoad, ArgumentModeReadsAtCreation) {
    writeAgenda(kRecords);
    TForm1& form = openLate(/*argumentMode=*/true);
    EXPECT_EQ(sortedListLines(), kRecords);
    EXPECT_TRUE(alarmPending());
    EXPECT_FALSE(form.quitPosted());
}
}  // namespace
