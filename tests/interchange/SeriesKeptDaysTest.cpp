#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SeriesAgendaFixture.h"
#include "core/Agenda.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestFiles.h"

namespace {

class KeptDays : public SeriesAgendaFixture {};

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

// The tick keeps when each of today's occurrences is due: a lead, a snooze,
// an acknowledgement and midnight must each reach it.
TEST_F(KeptDays, TheTicksDueOccurrencesFollowLeadsSnoozesAndMidnight) {
    TestClock clock(2026, 1, 12, 8, 0);  // a Monday
    WriteBytes(file, "26/01/12 10H  Dentiste\r\n");
    WriteBytes(side, ComposeSeriesLine(kMondays) + "\r\n" + ComposeSeriesLine(kDaily) + "\r\n");
    const auto agenda = Open();
    using Lines = std::vector<std::string>;
    const std::string meeting = "26/01/12  9H  R\xE9union";
    const std::string dentist = "26/01/12 10H  Dentiste";

    AlarmCheck check = agenda->checkAlarms();
    EXPECT_TRUE(check.pending);
    EXPECT_EQ(check.tip, "18H  Sport");
    EXPECT_TRUE(check.dueRecords.empty());
    // Its time comes, and the clock goes back.
    clock.set(2026, 1, 12, 8, 55);
    EXPECT_EQ(agenda->checkAlarms().dueRecords, (Lines{meeting}));
    clock.set(2026, 1, 12, 8, 0);
    EXPECT_TRUE(agenda->checkAlarms().dueRecords.empty());

    agenda->setAlarmLead(AlarmLeadKey(meeting), 60);
    EXPECT_EQ(agenda->checkAlarms().dueRecords, (Lines{meeting}));

    clock.set(2026, 1, 12, 10, 0);
    EXPECT_EQ(agenda->checkAlarms().dueRecords, (Lines{meeting, dentist}));
    agenda->snooze({meeting}, 10);
    EXPECT_EQ(agenda->checkAlarms().dueRecords, (Lines{dentist}));
    clock.set(2026, 1, 12, 10, 11);
    EXPECT_EQ(agenda->checkAlarms().dueRecords, (Lines{meeting, dentist}));
    ASSERT_TRUE(agenda->acknowledge(meeting, Day(2026, 1, 12)));
    EXPECT_EQ(agenda->checkAlarms().dueRecords, (Lines{dentist}));

    clock.set(2026, 1, 13, 17, 55);
    check = agenda->checkAlarms();
    EXPECT_EQ(check.dueRecords, (Lines{"26/01/13 18H  Sport"}));
    EXPECT_EQ(check.tip, "18H  Sport");
}
