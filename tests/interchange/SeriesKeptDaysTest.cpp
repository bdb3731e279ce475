#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Agenda.h"
#include "interchange/RuleSeriesCalendar.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestFiles.h"

namespace {

TDateTime Day(int year, int month, int day) {
    return BuildDate(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                     static_cast<std::uint16_t>(day));
}

const Series kMondays{"26/01/05", " 9H", "FREQ=WEEKLY;BYDAY=MO", false, {}, "R\xE9union"};
const Series kDaily{"26/01/01", "18H", "FREQ=DAILY", false, {}, "Sport"};

class KeptDays : public ::testing::Test {
  protected:
    std::unique_ptr<Agenda> Open() {
        auto agenda = std::make_unique<Agenda>(file);
        agenda->setSeriesCalendar(std::make_shared<RuleSeriesCalendar>());
        EXPECT_TRUE(agenda->open());
        agenda->load();
        return agenda;
    }
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "calepin.dat";
    const std::filesystem::path side = folder.path() / "calepin.rep";
};

}  // namespace

// Today's occurrences are kept between ticks: each change must reach them.
TEST_F(KeptDays, TodaysKeptOccurrencesFollowMidnightTheRecordsAndTheSeries) {
    TestClock clock(2026, 1, 12, 23, 59);  // a Monday
    WriteBytes(side, ComposeSeriesLine(kMondays) + "\r\n" + ComposeSeriesLine(kDaily) + "\r\n");
    const auto agenda = Open();
    using Lines = std::vector<std::string>;
    EXPECT_EQ(agenda->pendingOccurrencesToday(),
              (Lines{"26/01/12  9H  R\xE9union", "26/01/12 18H  Sport"}));
    const auto shown = agenda->readyOccurrencesOn(Day(2026, 1, 12));

    clock.set(2026, 1, 13, 0, 0);
    EXPECT_EQ(agenda->pendingOccurrencesToday(), (Lines{"26/01/13 18H  Sport"}));
    EXPECT_EQ(shown->size(), 2u);  // what a hint holds stays whole

    // A line another copy wrote stands in from the next follow on.
    Agenda other(file);
    ASSERT_TRUE(other.open());
    other.load();
    other.addRecords({"26/01/13 18H  Piscine"});
    ASSERT_TRUE(agenda->followFile());
    EXPECT_TRUE(agenda->pendingOccurrencesToday().empty());
    EXPECT_TRUE(agenda->occurrencesOn(Day(2026, 1, 13)).empty());

    // The editor takes it out again: the occurrence is back.
    const DayEdit taken = agenda->takeDay(Day(2026, 1, 13));
    EXPECT_EQ(agenda->pendingOccurrencesToday(), (Lines{"26/01/13 18H  Sport"}));
    agenda->putDayBack(taken, {});
    EXPECT_EQ(agenda->pendingOccurrencesToday(), (Lines{"26/01/13 18H  Sport"}));

    EXPECT_TRUE(agenda->removeSeries(kDaily));
    EXPECT_TRUE(agenda->pendingOccurrencesToday().empty());
    EXPECT_EQ(agenda->readyOccurrencesOn(Day(2026, 1, 12))->size(), 1u);
}
