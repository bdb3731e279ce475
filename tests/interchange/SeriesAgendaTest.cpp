#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SeriesAgendaFixture.h"
#include "core/Agenda.h"
#include "core/AgendaError.h"
#include "core/AgendaFile.h"
#include "core/ConflictCopies.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestFiles.h"

namespace {

const Series kMonthly{"26/01/31", "12H", "FREQ=MONTHLY", false, {}, "Loyer"};

// The side file's text of some series.
std::string Text(const std::vector<Series>& series) { return JoinSeriesText(series, {}); }

class SeriesAgenda : public SeriesAgendaFixture {};

class Side : public AlarmWindowSide {
  public:
    void showAlarm(const AlarmCheck& check) override { last = check; }
    AlarmCheck last;
};

}  // namespace

TEST_F(SeriesAgenda, AnOccurrenceAlarmsUntilAcknowledgedAndARecordStandsInForIt) {
    TestClock clock(2026, 1, 12, 8, 56);  // a Monday
    WriteBytes(file, "26/01/19  9H  Chang\xE9\r\n");
    WriteBytes(side, ComposeSeriesLine(kMondays) + "\r\n");
    const auto agenda = Open();
    const TDateTime monday = Day(2026, 1, 12);

    const std::vector<Occurrence> today = agenda->occurrencesOn(monday);
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0].line, "26/01/12  9H  R\xE9union");
    EXPECT_EQ(Text({today[0].series}), Text({kMondays}));
    EXPECT_EQ(today[0].description.rfind("\u21bb ", 0), 0u) << today[0].description;
    EXPECT_TRUE(agenda->hasOccurrences(monday));
    EXPECT_FALSE(agenda->hasOccurrences(monday + 1));

    Side tick;
    agenda->alarmTick(tick);
    EXPECT_TRUE(tick.last.pending);
    EXPECT_EQ(tick.last.tip, " 9H  R\xE9union");
    EXPECT_EQ(tick.last.due, "26/01/12  9H  R\xE9union");

    // Acknowledged: an ordinary V line in the data file, which stands in.
    EXPECT_FALSE(agenda->acknowledge("26/01/12 10H  R\xE9union", monday));
    ASSERT_TRUE(agenda->acknowledge(*tick.last.due, monday));
    EXPECT_EQ(ReadBytes(file), "26/01/12  9HV R\xE9union\r\n26/01/19  9H  Chang\xE9\r\n");
    EXPECT_TRUE(agenda->occurrencesOn(monday).empty());
    EXPECT_TRUE(agenda->hasOccurrences(monday));
    agenda->alarmTick(tick);
    EXPECT_FALSE(tick.last.pending);
    EXPECT_FALSE(tick.last.due);

    // A changed occurrence is an ordinary line at its day and hour.
    EXPECT_TRUE(agenda->occurrencesOn(Day(2026, 1, 19)).empty());
    clock.set(2026, 1, 19, 9, 0);
    agenda->alarmTick(tick);
    EXPECT_EQ(tick.last.due, "26/01/19  9H  Chang\xE9");
    EXPECT_EQ(agenda->occurrencesOn(Day(2026, 1, 26)).size(), 1u);

    // The day editor gets what is not stood in for beside the records.
    const DayEdit edit = agenda->takeDay(Day(2026, 1, 26));
    ASSERT_EQ(edit.occurrences.size(), 1u);
    EXPECT_EQ(edit.occurrences[0].line, "26/01/26  9H  R\xE9union");
    agenda->putDayBack(edit, edit.records);
}

TEST_F(SeriesAgenda, OccurrencesAmongTodaysRecordsInListOrder) {
    TestClock clock(2026, 1, 12, 20, 0);
    WriteBytes(file, "26/01/12 10H  Dentiste\r\n26/01/12 20H  Cin\xE9ma\r\n");
    WriteBytes(side, ComposeSeriesLine(kMondays) + "\r\n" + ComposeSeriesLine(kDaily) + "\r\n");
    const auto agenda = Open();
    Side tick;
    agenda->alarmTick(tick);
    // The first due is the 9H occurrence, before the 10H record; the last is 20H.
    EXPECT_EQ(tick.last.due, "26/01/12  9H  R\xE9union");
    EXPECT_EQ(tick.last.tip, "20H  Cin\xE9ma");
}

namespace {

// Monday's events of calendars followed: two with alarms asked (one already
// acknowledged), one without.
class Followed : public FollowedSource {
  public:
    std::vector<FollowedLine> followedOn(TDateTime day) const override {
        if (day != Day(2026, 1, 12)) return {};
        return {
            {"26/01/12  7H  Natation", "Piscine", false, false},
            {"26/01/12 14H  Tennis", "Club", true, acknowledged.contains("26/01/12 14H  Tennis")},
            {"26/01/12 21H  Match", "Club", true, true}};
    }
    bool hasFollowed(TDateTime day) const override { return day == Day(2026, 1, 12); }
    bool acknowledgeFollowed(const std::string& line) override {
        acknowledged.insert(line);
        return true;
    }
    std::set<std::string> acknowledged;
};

}  // namespace

// Followed events with alarms are pending among the records and the
// occurrences, in list order (the tip is the day's last), listed as missed
// with their calendar, and acknowledged beside it, never in the data file.
TEST_F(SeriesAgenda, FollowedEventsAmongOccurrencesAndRecords) {
    TestClock clock(2026, 1, 12, 20, 0);
    WriteBytes(file, "26/01/12 10HV Dentiste\r\n");
    WriteBytes(side, ComposeSeriesLine(kDaily) + "\r\n");
    const auto agenda = Open();
    Followed followed;
    agenda->setFollowedSource(&followed);
    Side tick;
    agenda->alarmTick(tick);
    EXPECT_EQ(tick.last.tip, "18H  Sport");
    EXPECT_EQ(tick.last.dueRecords,
              (std::vector<std::string>{"26/01/12 14H  Tennis", "26/01/12 18H  Sport"}));

    const std::vector<MissedAlarm> missed =
        agenda->missedAlarms(Day(2026, 1, 12) + 0.5, Day(2026, 1, 12) + 20.0 / 24);
    ASSERT_EQ(missed.size(), 2u);
    EXPECT_EQ(missed[0].line, "26/01/12 14H  Tennis");
    EXPECT_EQ(missed[0].calendar, "Club");
    EXPECT_EQ(missed[1].line, "26/01/12 18H  Sport");
    EXPECT_EQ(missed[1].calendar, "");

    EXPECT_TRUE(agenda->acknowledge("26/01/12 14H  Tennis", Day(2026, 1, 12)));
    EXPECT_EQ(followed.acknowledged, std::set<std::string>{"26/01/12 14H  Tennis"});
    EXPECT_FALSE(agenda->acknowledge("26/01/12  7H  Natation", Day(2026, 1, 12)));
    EXPECT_EQ(ReadBytes(file), "26/01/12 10HV Dentiste\r\n");
    agenda->alarmTick(tick);
    EXPECT_EQ(tick.last.dueRecords, std::vector<std::string>{"26/01/12 18H  Sport"});
}

TEST_F(SeriesAgenda, SavedBesideTheDataFileAndSeenByAnotherCopyAtItsNextFollow) {
    TestClock clock(2026, 1, 12, 8, 0);
    const auto first = Open();
    const auto second = Open();
    first->addSeries(kMondays);
    EXPECT_EQ(ReadBytes(side), ComposeSeriesLine(kMondays) + "\r\n");
    struct stat info {};
    ASSERT_EQ(stat(side.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(file));  // the data file is left as it is

    EXPECT_TRUE(second->followFile());
    EXPECT_EQ(Text(second->series()), Text({kMondays}));
    EXPECT_EQ(second->occurrencesOn(Day(2026, 1, 12)).size(), 1u);
    EXPECT_FALSE(second->followFile());

    // Each save merges: what the other added stays, what it removed stays removed.
    second->addSeries(kDaily);
    first->addSeries(kMonthly);  // without having followed
    EXPECT_TRUE(first->removeSeries(kMondays));
    EXPECT_EQ(ReadBytes(side), Text({kDaily, kMonthly}));
    EXPECT_TRUE(second->followFile());
    EXPECT_EQ(Text(second->series()), Text({kDaily, kMonthly}));
    EXPECT_FALSE(second->removeSeries(kMondays));
    Series later = kDaily;
    later.text = "Course";
    EXPECT_TRUE(second->replaceSeries(kDaily, later));
    first->followFile();
    EXPECT_EQ(Text(first->series()), Text({later, kMonthly}));
}

TEST_F(SeriesAgenda, ConflictCopiesMergeLineByLineAndUnreadableLinesStay) {
    TestClock clock(2026, 1, 12, 8, 0);
    const std::string kept = "26/13/45 9H pas une r\xE9p\xE9tition";
    WriteBytes(side, ComposeSeriesLine(kMondays) + "\r\n" + kept + "\r\n");
    const std::filesystem::path one = folder.path() / "calepin.sync-conflict-20260110-1-AB.rep",
                                two = folder.path() / "calepin (conflicted copy 2026-01-11).rep";
    WriteBytes(one, ComposeSeriesLine(kDaily) + "\r\n" + ComposeSeriesLine(kMondays) + "\r\n");
    WriteBytes(two, ComposeSeriesLine(kMonthly) + "\r\n");
    const auto agenda = Open();
    // The copies in name order: "calepin (" before "calepin.".
    EXPECT_EQ(Text(agenda->series()), Text({kMondays, kMonthly, kDaily}));
    EXPECT_EQ(agenda->unreadableSeriesLines(), 1u);

    Series fourth = kDaily;
    fourth.hourField = "20H";
    agenda->addSeries(fourth);
    EXPECT_EQ(ReadBytes(side), Text({kMondays, kMonthly, kDaily, fourth}) + kept + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(one));
    EXPECT_FALSE(std::filesystem::exists(two));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / kMergedCopiesFolder / one.filename()));

    // A copy arriving later is merged at the next follow, written, set aside.
    Series fifth = kMonthly;
    fifth.rule = "FREQ=YEARLY";
    WriteBytes(one, ComposeSeriesLine(fifth) + "\r\n26/02/01 7H x\r\n");
    EXPECT_TRUE(agenda->followFile());
    EXPECT_EQ(Text(agenda->series()), Text({kMondays, kMonthly, kDaily, fourth, fifth}));
    EXPECT_EQ(agenda->unreadableSeriesLines(), 2u);
    EXPECT_FALSE(std::filesystem::exists(one));
    EXPECT_EQ(Text(Open()->series()), Text(agenda->series()));
}

TEST_F(SeriesAgenda, TheQuickStartCheckSeesASeriesFallingToday) {
    TestClock clock(2026, 1, 12, 8, 0);  // a Monday
    EXPECT_FALSE(MaySeriesFallOn(file, Today()));
    WriteBytes(side, ComposeSeriesLine(kMondays) + "\r\n");
    EXPECT_TRUE(MaySeriesFallOn(file, Today()));
    EXPECT_FALSE(MaySeriesFallOn(file, Today() + 1));
    // Only in a conflict copy: the load would merge it.
    std::filesystem::rename(side, folder.path() / "calepin.sync-conflict-1.rep");
    EXPECT_TRUE(MaySeriesFallOn(file, Today()));
}

TEST_F(SeriesAgenda, AFailedSaveKeepsTheChangeUntilARetryGetsThrough) {
    TestClock clock(2026, 1, 12, 8, 0);
    const auto agenda = Open();
    std::filesystem::create_directory(side);  // no file can take its place
    EXPECT_THROW(agenda->addSeries(kMondays), AgendaError);
    EXPECT_TRUE(agenda->hasUnsavedEdits());
    EXPECT_EQ(agenda->occurrencesOn(Day(2026, 1, 12)).size(), 1u);
    EXPECT_FALSE(agenda->retryFailedSave());
    std::filesystem::remove(side);
    EXPECT_TRUE(agenda->retryFailedSave());
    EXPECT_FALSE(agenda->hasUnsavedEdits());
    EXPECT_EQ(ReadBytes(side), Text({kMondays}));
}
