/*
 * Checks how a list of records becomes an alarm: ScanPendingToday picks today's unacknowledged
 * lines, FindDueAlarm takes the first that has come due, and CheckAlarms joins both into one
 * result with its tip. These are tried on lists in memory under a clock the tests set, as are the
 * leads; FindMissedAlarms is instead given both ends of its gap. The AgendaTick tests go through
 * an agenda loaded from a real file and record what each tick hands to the window side. Another
 * test holds the quick look at the file against the full scan, which it must not contradict by
 * missing a pending record.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Agenda.h"
#include "core/AgendaFile.h"
#include "core/AgendaStore.h"
#include "core/Alarm.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"

namespace {

// Today is 15 March 2003 in every test below.
const Lines kToday = {
    "03/03/14 10H  hier",
    "03/03/15  9H  R\xE9union",
    "03/03/15 11HV d\xE9j\xE0 vu",
    "03/03/15 14H  Dentiste",
};

// The scan comes first because FindDueAlarm is given lines already reduced to today's pending
// ones. A null list passes through the scan and ends as no alarm.
std::optional<std::string> DueIn(const AgendaList* list) {
    return FindDueAlarm(ScanPendingToday(list));
}
std::string Due(const AgendaList& list) { return DueIn(&list).value_or("(none)"); }

// What the window system was handed, tick by tick.
class FakeSide : public AlarmWindowSide {
  public:
    // Keeps a copy of each result, so that a test can count the ticks and compare earlier ones by
    // index.
    void showAlarm(const AlarmCheck& check) override { checks.push_back(check); }
    std::vector<AlarmCheck> checks;
};

}  // namespace

TEST(TimeOfDay, ReadsHoursMinutesSeconds) {
    // Spaces around a part and extra leading zeros are accepted, so "007:01:02" gives 7 h, 1 min
    // and 2 s, or 25262000 ms. All three parts are required and must be in range, and an hour too
    // long for an integer fails like any other bad one.
    const struct {
        const char* text;
        double millis;  // -1: fails
    } cases[] = {
        {"00:05:00", 300000},
        {" 7:00:00", 25200000},
        {"15:00:00", 54000000},
        {"23:59:59", 86399000},
        {" 9 : 00 :00  ", 32400000},
        {"007:01:02", 25262000},
        {"24:00:00", -1},
        {"7:60:00", -1},
        {"7:00:60", -1},
        {"7:00", -1},
        {"", -1},
        {"  :00:00", -1},
        {"xx:00:00", -1},
        {"7:00:00x", -1},
        {"-1:00:00", -1},
        {"99999999999:00:00", -1},
    };
    for (const auto& c : cases) {
        const std::optional<TDateTime> time = ReadTimeOfDay(c.text);
        if (c.millis < 0) {
            EXPECT_FALSE(time) << c.text;
        } else {
            ASSERT_TRUE(time) << c.text;
            // The result is a fraction of a day, so 86400000 turns it into milliseconds.
            EXPECT_DOUBLE_EQ(*time * 86400000.0, c.millis) << c.text;
        }
    }
    EXPECT_DOUBLE_EQ(AlarmLead(), 5.0 / 1440.0);
}

TEST(TimeOfDay, ComparesFractionsWithinAMillisecond) {
    // One millisecond as a fraction of a day. A difference of 0.9 ms counts as equal and one of
    // 1.5 ms does not, which absorbs the rounding of times held as doubles.
    const double ms = 1.0 / 86400000.0;
    EXPECT_EQ(CompareTimeOfDay(0.5, 0.5), 0);
    EXPECT_EQ(CompareTimeOfDay(37695.5, 0.5), 0);  // the day part does not count
    EXPECT_EQ(CompareTimeOfDay(0.5 + 0.9 * ms, 0.5), 0);
    EXPECT_EQ(CompareTimeOfDay(0.5 - 1.5 * ms, 0.5), -1);
    EXPECT_EQ(CompareTimeOfDay(0.5 + 1.5 * ms, 0.5), 1);
    EXPECT_EQ(CompareTimeOfDay(1.0 + 1.0 / 1440, 0.5), -1);  // past midnight wraps
}

TEST(PendingScan, TipEndsWithTheLastPendingLineOfToday) {
    TestClock clock(2003, 3, 15, 8);
    // Of the four lines, yesterday's and the one with a V drop out. The tip then comes from the
    // last line left, cut to start at its hour, even though 9H is the next to come.
    const AgendaList list = ListOf(kToday);
    EXPECT_EQ(ScanPendingToday(&list),
              (Lines{"03/03/15  9H  R\xE9union", "03/03/15 14H  Dentiste"}));
    const AlarmCheck check = CheckAlarms(&list);
    EXPECT_TRUE(check.pending);
    EXPECT_EQ(check.tip, "14H  Dentiste");
}

TEST(PendingScan, NothingPendingLeavesTheTipAlone) {
    TestClock clock(2003, 3, 15, 8);
    const AgendaList empty("fr");
    // The first line has its date in another layout, and the second, though pending today, is then
    // not found either: the layout of the first line counts for the list.
    const AgendaList otherLayout = ListOf({"01-03-2003 a", "03/03/15  9H  a"});
    const AgendaList allDone = ListOf({"03/03/15  9HV a", "03/03/16  9H  demain"});
    // The cast gives the null entry the same type as the others; a braced list with a bare nullptr
    // among pointers has no single type to deduce.
    for (const AgendaList* list :
         {static_cast<const AgendaList*>(nullptr), &empty, &otherLayout, &allDone}) {
        EXPECT_TRUE(ScanPendingToday(list).empty());
        const AlarmCheck check = CheckAlarms(list);
        EXPECT_FALSE(check.pending);
        EXPECT_EQ(check.tip, "");
        EXPECT_FALSE(check.due);
    }

    // Blank lines at the head do not settle the layout, so the records after them are still found.
    const AgendaList blankFirst = ListOf({"", "   ", "03/03/15  9H  a", "03/03/15 1"});
    // A short line counts as not acknowledged.
    EXPECT_EQ(ScanPendingToday(&blankFirst), (Lines{"03/03/15  9H  a", "03/03/15 1"}));
    EXPECT_EQ(CheckAlarms(&blankFirst).tip, "1");
}

TEST(PendingScan, TipAndMessageAreCutAt1024Characters) {
    TestClock clock(2003, 3, 15, 10);
    const std::string text(2000, 'x');
    const AgendaList list = ListOf({"03/03/15 10H  " + text});
    const AlarmCheck check = CheckAlarms(&list);
    ASSERT_TRUE(check.pending);
    // The five characters of "10H  " count toward the limit: 5 + 1019 = 1024.
    EXPECT_EQ(check.tip, "10H  " + text.substr(0, 1019));
    // The blank before the text belongs to the record and counts too: 1 + 1023 = 1024. A line too
    // short to have a text therefore gives the heading without a trailing blank.
    EXPECT_EQ(AlarmMessage(list[0]), "Alarme calendrier: " + text.substr(0, 1023));
    EXPECT_EQ(AlarmMessage("03/03/15 1"), "Alarme calendrier:");
}

TEST(DueAlarm, FirstDueLineStopsTheWalk) {
    // One second before 08:55, when the 9H record comes due with the default lead of five minutes.
    TestClock clock(2003, 3, 15, 8, 54, 59);
    AgendaList list = ListOf(kToday);
    EXPECT_EQ(Due(list), "(none)");
    clock.set(2003, 3, 15, 8, 55, 0);
    EXPECT_EQ(Due(list), "03/03/15  9H  R\xE9union");
    clock.set(2003, 3, 15, 14, 30);
    EXPECT_EQ(Due(list), "03/03/15  9H  R\xE9union");  // the earlier one keeps the 14H one back
    // Acknowledging is done here by hand, replacing the line with its V form. That takes it out of
    // the scan and lets the 14H record through.
    list.removeExact("03/03/15  9H  R\xE9union");
    list.add("03/03/15  9HV R\xE9union");
    EXPECT_EQ(Due(list), "03/03/15 14H  Dentiste");
    clock.set(2003, 3, 16, 14, 30);
    EXPECT_EQ(Due(list), "(none)");  // yesterday's record is never painted again
}

TEST(DueAlarm, EveningHoursAndMidnight) {
    const AgendaList list23 = ListOf({"03/03/15 23H  tard"});
    const AgendaList list24 = ListOf({"03/03/15 24H  minuit"});
    // 23H is due from 22:55 until 23:55. 24H stands for the midnight that ends the day, so it is
    // due from 23:55 and gone at 00:00, when the scan looks for the next day's records.
    const struct {
        int day, hour, minute, second, ms;
        bool due23, due24;
    } cases[] = {
        {15, 22, 54, 59, 999, false, false},
        {15, 22, 55, 0, 0, true, false},
        {15, 23, 54, 59, 0, true, false},
        {15, 23, 54, 59, 999, true, true},  // within a millisecond of 23:55
        {15, 23, 55, 0, 0, false, true},
        {15, 23, 59, 59, 999, false, true},
        {16, 0, 0, 0, 0, false, false},
    };
    TestClock clock(2003, 3, 15);
    for (const auto& c : cases) {
        clock.set(2003, 3, c.day, c.hour, c.minute, c.second, c.ms);
        SCOPED_TRACE(testing::Message() << c.day << " " << c.hour << ":" << c.minute << ":"
                                        << c.second << "." << c.ms);
        EXPECT_EQ(DueIn(&list23).has_value(), c.due23);
        EXPECT_EQ(DueIn(&list24).has_value(), c.due24);
    }
}

TEST(DueAlarm, LinesWithoutAValidHourNeverAlarmNorStopTheWalk) {
    TestClock clock(2003, 3, 15, 10);
    // "!!H" sorts between " 9H" and "10H".
    const AgendaList list = ListOf({"03/03/15 !!H  cass\xE9", "03/03/15 10H  ok", "03/03/15 ab"});
    EXPECT_EQ(Due(list), "03/03/15 10H  ok");
    // With no readable hour in any line the walk reaches the end and finds nothing, whereas above
    // it went past the bad line to the 10H one.
    const AgendaList onlyBad = ListOf({"03/03/15 !!H  a", "03/03/15 x9H  a", "03/03/15 "});
    EXPECT_EQ(Due(onlyBad), "(none)");
    EXPECT_EQ(Due(ListOf({"01-03-2003 a", "03/03/15 10H  a"})), "(none)");
    EXPECT_FALSE(DueIn(nullptr));
}

TEST(DueAlarm, MessagePositionTruncatesTowardZero) {
    // x is half the screen width less twice the last argument: 512 - 200 = 312, and 512 - 600 =
    // -88.
    EXPECT_EQ(AlarmMessagePosition(1024, 768, 100).x, 312);
    EXPECT_EQ(AlarmMessagePosition(1024, 768, 300).x, -88);
    // Half of 1023 less 600 is -88.5; rounding down would give -89. Half of 767 is 383.5, which
    // gives y = 383.
    EXPECT_EQ(AlarmMessagePosition(1023, 767, 300).x, -88);  // -88.5
    EXPECT_EQ(AlarmMessagePosition(1023, 767, 300).y, 383);
}

// An agenda on a file of its own in a temporary folder, loaded.
class AgendaTick : public ::testing::Test {
  protected:
    // The lines go through the file instead of straight into the agenda, so the tests can also
    // check the bytes an acknowledgement leaves on disk.
    void Load(const Lines& lines) {
        WriteBytes(file, JoinAgendaText(ListOf(lines)));
        ASSERT_TRUE(agenda.open());
        ASSERT_TRUE(agenda.load());
    }
    // Declaration order matters: the path needs the folder and the agenda needs the path.
    // Destruction runs the other way, so the agenda is gone before its folder.
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "calepin.dat";
    Agenda agenda{file};
    FakeSide side;
};

TEST_F(AgendaTick, OneResultATickWithTheLastTipAndTheFirstDueLine) {
    TestClock clock(2003, 3, 15, 8, 0);
    Load(kToday);
    // Loading alone does not set the flag, although the list has pending records; the first tick
    // does.
    EXPECT_FALSE(agenda.AlarmPending());
    agenda.alarmTick(side);
    EXPECT_TRUE(agenda.AlarmPending());
    ASSERT_EQ(side.checks.size(), 1u);
    EXPECT_TRUE(side.checks[0].pending);
    EXPECT_EQ(side.checks[0].tip, "14H  Dentiste");
    // At 08:00 records are pending but none is due, as 9H starts at 08:55. The tip and the due
    // line are independent, and at 09:00 they name different records.
    EXPECT_FALSE(side.checks[0].due);

    clock.set(2003, 3, 15, 9, 0);
    agenda.alarmTick(side);
    EXPECT_TRUE(agenda.AlarmPending());
    ASSERT_EQ(side.checks.size(), 2u);
    EXPECT_EQ(side.checks[1].tip, "14H  Dentiste");
    EXPECT_EQ(side.checks[1].due, "03/03/15  9H  R\xE9union");
    EXPECT_EQ(AlarmMessage(*side.checks[1].due), "Alarme calendrier: R\xE9union");
}

TEST_F(AgendaTick, NothingPendingClearsTheFlagAndSaysSo) {
    TestClock clock(2003, 3, 15, 9, 0);
    const TDateTime today = BuildDate(2003, 3, 15);
    const std::string nine = "03/03/15  9H  R\xE9union";
    Load({nine});
    agenda.alarmTick(side);
    ASSERT_TRUE(agenda.AlarmPending());

    // The day and hour match but the text does not, so nothing is acknowledged.
    EXPECT_FALSE(agenda.acknowledge("03/03/15  9H  autre", today));
    ASSERT_TRUE(agenda.acknowledge(nine, today));
    // Only the column after the H changes, from a blank to V, so the line keeps its length.
    EXPECT_EQ(ReadBytes(file), "03/03/15  9HV R\xE9union\r\n");
    agenda.alarmTick(side);
    EXPECT_FALSE(agenda.AlarmPending());
    ASSERT_EQ(side.checks.size(), 2u);
    EXPECT_FALSE(side.checks[1].pending);
    EXPECT_FALSE(side.checks[1].due);

    // The day editor takes the V away again.
    const DayEdit taken = agenda.takeDay(today);
    EXPECT_EQ(taken.records, Lines{"03/03/15  9HV R\xE9union"});
    // The record goes back without its V and is written to the file, so the next tick finds it
    // pending again.
    agenda.putDayBack(taken, {nine});
    EXPECT_EQ(ReadBytes(file), nine + "\r\n");
    agenda.alarmTick(side);
    ASSERT_TRUE(agenda.AlarmPending());
    // A released list counts as an empty one.
    agenda.close();
    agenda.alarmTick(side);
    EXPECT_FALSE(agenda.AlarmPending());
    // Four ticks give four results. The closed agenda still reports to the window side, which is
    // how an alarm already on show can be cleared.
    ASSERT_EQ(side.checks.size(), 4u);
    EXPECT_FALSE(side.checks[3].pending);
    EXPECT_FALSE(side.checks[3].due);
}

// The quick look at the file must never say "nothing pending" when the loaded
// list has something pending; it may say "maybe" more often.
TEST(PendingInFile, AgreesWithTheLoadedList) {
    TestClock clock(2003, 3, 15, 10);
    // Cut to 65530 bytes and followed by a line feed, the filler puts the next key at offset
    // 65531, so that it runs across the 65536 mark. The last case puts a key at offset 65535 with
    // no line end before it, where it must not pass for the start of a line.
    const std::string filler = "03/03/14 10H  " + std::string(70000, 'x') + "\r\n";
    // The two NUL cases differ by one place. After the line feed the NUL belongs to the 9H line
    // and spoils it; before the line feed it spoils the first line and leaves 9H readable. Their
    // length of 12 is given because the literal would otherwise end at the NUL. The literal with
    // the mark is split so that the digits of the date are not read as part of the \xBF escape.
    const struct {
        const char* name;
        std::string text;
        bool maybe;
    } cases[] = {
        {"empty", "", false},
        {"other days only", "03/03/14 10H  hier\r\n03/03/16 10H  demain\r\n", false},
        {"acknowledged only", "03/03/15 11HV vu\r\n03/03/15 14HV vu aussi\r\n", false},
        {"pending", "03/03/14 10H  hier\r\n03/03/15 14H  Dentiste\r\n", true},
        {"short line counts as pending", "03/03/15 14H\n", true},
        {"lone CR line start", "03/03/14 10H  x\r03/03/15  9H  y", true},
        {"key inside a line is no key", "xx 03/03/15  9H  y\r\n", false},
        {"a line holding a NUL is no record", std::string("03/03/14 x\n\0", 12) + "03/03/15 9H  y",
         false},
        {"the line after a NUL is read", std::string("03/03/14 x\0\n", 12) + "03/03/15 9H  y",
         true},
        {"a mark before the key",
         "03/03/14 10H  x\r\n\xEF\xBB\xBF"
         "03/03/15 14H  y\r\n",
         true},
        {"small v is not acknowledged", "03/03/15 14Hv x\r\n", true},
        // Lines that straddle the reader's chunks.
        {"acknowledged across chunks", filler.substr(0, 65530) + "\n03/03/15 14HV x\r\n", false},
        {"pending across chunks", filler.substr(0, 65530) + "\n03/03/15 14H  x\r\n", true},
        {"key inside a long line", filler.substr(0, 65535) + "03/03/15 14H  x\r\n", false},
    };
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "calepin.dat";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.text);
        EXPECT_EQ(AgendaStore(file).mayHavePendingToday(), c.maybe);
        AgendaList list("fr");
        list.addAll(SplitAgendaText(c.text));
        // Checked one way only: a pending record in the list requires a "maybe", but a "maybe"
        // with nothing pending would be allowed.
        if (!ScanPendingToday(&list).empty()) {
            EXPECT_TRUE(c.maybe);
        }
    }
    std::filesystem::remove(file);
    EXPECT_TRUE(AgendaStore(file).mayHavePendingToday()) << "a missing file is left to the load";
}

TEST(AlarmLeads, LeadsAtTheDaysEdges) {
    const AgendaList list =
        ListOf({"03/03/15  7H  matin", "03/03/15 23H  tard", "03/03/15 24H  minuit"});
    const AgendaList tomorrow = ListOf({"03/03/16  7H  demain"});
    // A lead moves the start, not the end: with 15 minutes 23H is due from 22:45, but still stops
    // at 23:55. From then on only 24H is due, whatever the lead. With a lead of 0 its own hour
    // would fall on the next day, yet it is due at 23:55. With 1440 all three are due from 00:00.
    const struct {
        int lead;
        int hour, minute, second;
        bool due7, due23, due24;
    } cases[] = {
        {0, 0, 0, 0, false, false, false},    {0, 6, 59, 59, false, false, false},
        {0, 7, 0, 0, true, false, false},     {0, 22, 59, 59, true, false, false},
        {0, 23, 0, 0, true, true, false},     {0, 23, 55, 0, false, false, true},
        {5, 6, 54, 59, false, false, false},  {5, 6, 55, 0, true, false, false},
        {5, 22, 55, 0, true, true, false},    {5, 23, 54, 59, true, true, false},
        {5, 23, 55, 0, false, false, true},   {5, 23, 59, 59, false, false, true},
        {15, 6, 44, 59, false, false, false}, {15, 6, 45, 0, true, false, false},
        {15, 22, 45, 0, true, true, false},   {15, 23, 44, 59, true, true, false},
        {15, 23, 45, 0, true, true, true},    {15, 23, 55, 0, false, false, true},
        {1440, 0, 0, 0, true, true, true},    {1440, 12, 0, 0, true, true, true},
        {1440, 23, 54, 59, true, true, true}, {1440, 23, 55, 0, false, false, true},
        {-3, 6, 59, 59, false, false, false}, {-3, 7, 0, 0, true, false, false},  // as 0
        {9999, 0, 0, 0, true, true, true},                                        // as 1440
    };
    TestClock clock(2003, 3, 15);
    for (const auto& c : cases) {
        clock.set(2003, 3, 15, c.hour, c.minute, c.second);
        SCOPED_TRACE(testing::Message() << "lead " << c.lead << " at " << c.hour << ":" << c.minute
                                        << ":" << c.second);
        const AlarmLeads leads = [&c](std::string_view) { return c.lead; };
        // Each line is tried alone, because FindDueAlarm stops at the first due one and would hide
        // those after it.
        for (const auto& [line, due] : {std::pair{list[0], c.due7}, std::pair{list[1], c.due23},
                                        std::pair{list[2], c.due24}}) {
            EXPECT_EQ(FindDueAlarm({line}, leads).has_value(), due) << line;
        }
        // Tomorrow's record is not today's, whatever its lead.
        EXPECT_FALSE(CheckAlarms(&tomorrow, {}, leads).due);
    }
}

TEST(AlarmLeads, EachRecordHasItsOwnAndTheDefaultIsFive) {
    TestClock clock(2003, 3, 15, 8, 50);
    const AgendaList list = ListOf({"03/03/15  9H  R\xE9union", "03/03/15 10H  Dentiste"});
    // No leads at all, and a lead of five, are one and the same.
    EXPECT_FALSE(CheckAlarms(&list).due);
    EXPECT_FALSE(CheckAlarms(&list, {}, [](std::string_view) { return 5; }).due);
    // With 90 minutes the 10H record is due from 08:30, so at 08:50 it shows alone. At 08:55 the
    // 9H record comes due as well and takes its place, being first in the list.
    const AlarmLeads leads = [](std::string_view line) {
        return AlarmLeadKey(line) == "03/03/15 10H" ? 90 : kDefaultAlarmLeadMinutes;
    };
    EXPECT_EQ(CheckAlarms(&list, {}, leads).due, "03/03/15 10H  Dentiste");
    clock.set(2003, 3, 15, 8, 55);
    EXPECT_EQ(CheckAlarms(&list, {}, leads).due, "03/03/15  9H  R\xE9union");
}

TEST(MissedAlarms, WhatCameDueInTheGap) {
    // The lines cover both sides of each limit: the age of seven days, the acknowledged flag, an
    // unreadable hour and a day to come. One text is split after \xE9 because the "e" that follows
    // is a hexadecimal digit and would be taken into the escape.
    const AgendaList list = ListOf({
        "03/03/01 10H  trop ancien",
        "03/03/08  9H  hors des sept jours",
        "03/03/08 11H  dans les sept jours",
        "03/03/14 21H  soir\xE9"
        "e",
        "03/03/14 22HV d\xE9j\xE0 acquitt\xE9",
        "03/03/14 24H  minuit",
        "03/03/15  7H  matin",
        "03/03/15 14H  avant",
        "03/03/15 15H  pendant",
        "03/03/15 17H  apr\xE8s",
        "03/03/15 !!H  sans heure",
        "03/03/16  9H  demain",
    });
    const auto at = [](int day, int hour, int minute = 0) {
        return LocalDateTime(2003, 3, day, hour, minute, 0, 0);
    };
    // A record is missed when it came due after "from" and no later than "to". 15H comes due at
    // 14:55, so a gap ending then includes it and one starting then does not. The long gap is cut
    // to seven days before its end, the 8th at 10:00: that day's 9H, due at 08:55, is out and its
    // 11H, due at 10:55, is in.
    const struct {
        const char* name;
        TDateTime from, to;
        Lines missed;
    } cases[] = {
        {"within the day", at(15, 14), at(15, 16), {"03/03/15 15H  pendant"}},
        {"at the very instant it came due",
         at(15, 14, 54),
         at(15, 14, 55),
         {"03/03/15 15H  pendant"}},
        {"due at the last tick", at(15, 14, 55), at(15, 16), {}},
        {"one night",
         at(14, 20),
         at(15, 8),
         {"03/03/14 21H  soir\xE9"
          "e",
          "03/03/14 24H  minuit", "03/03/15  7H  matin"}},
        {"more than seven days",
         at(1, 8),
         at(15, 10),
         {"03/03/08 11H  dans les sept jours",
          "03/03/14 21H  soir\xE9"
          "e",
          "03/03/14 24H  minuit", "03/03/15  7H  matin"}},
        {"clock set back", at(15, 16), at(15, 14), {}},
        {"no time passed", at(15, 16), at(15, 16), {}},
    };
    for (const auto& c : cases) {
        Lines missed;
        for (const MissedAlarm& m : FindMissedAlarms(&list, c.from, c.to)) {
            missed.push_back(m.line);
            // The day returned must be the record's own, as written in the first eight characters
            // of its line.
            EXPECT_EQ(m.line.substr(0, 8), DayKey(m.day)) << c.name;
        }
        EXPECT_EQ(missed, c.missed) << c.name;
    }
    EXPECT_TRUE(FindMissedAlarms(nullptr, at(14, 0), at(15, 0)).empty());
    const AgendaList otherLayout = ListOf({"01-03-2003 a", "03/03/15  9H  a"});
    // The layout rule of the scan holds here too: the first line's other layout hides a 9H record
    // that came due within the gap.
    EXPECT_TRUE(FindMissedAlarms(&otherLayout, at(14, 0), at(15, 12)).empty());
}

TEST(MissedAlarms, LeadsMoveWhenARecordCameDue) {
    const AgendaList list = ListOf({"03/03/15  9H  t\xF4t", "03/03/15 24H  minuit"});
    // With these leads 9H comes due at 07:00, the very end of the gap, and 24H at 00:00, before
    // the gap opens at 06:00. Only the first is missed.
    const AlarmLeads leads = [](std::string_view line) {
        return AlarmLeadKey(line) == "03/03/15  9H" ? 120 : kMaxAlarmLeadMinutes;
    };
    const TDateTime from = LocalDateTime(2003, 3, 15, 6, 0, 0, 0);
    const std::vector<MissedAlarm> missed =
        FindMissedAlarms(&list, from, LocalDateTime(2003, 3, 15, 7, 0, 0, 0), leads);
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(missed[0].line, "03/03/15  9H  t\xF4t");
    EXPECT_EQ(missed[0].due, LocalDateTime(2003, 3, 15, 7, 0, 0, 0));
    // 24H with a whole day's lead came due at midnight.
    EXPECT_EQ(*AlarmStart(list[1], BuildDate(2003, 3, 15), kMaxAlarmLeadMinutes),
              BuildDate(2003, 3, 15));
    // Subtracting 1 goes back a whole day. The gap from 06:00 to 06:00 contains midnight, so this
    // time the 24H record is the one found.
    EXPECT_EQ(FindMissedAlarms(&list, from - 1, from, leads).size(), 1u);
}
