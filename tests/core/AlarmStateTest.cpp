/*
 * Checks the saved state of the alarms: sound, last ticks, leads, snoozes and listed missed
 * alarms. The text tests pass lines through ReadAlarmState and back through ComposeAlarmState in
 * memory, and the merge and prune tests change such a state between the two. The store tests then
 * put a real file beside an agenda in a temporary folder, where load, follow and update must agree
 * with what another store, a sync copy or a hand edit left there. The last tests drive the same
 * file through Agenda, with a clock they move themselves, so that a snooze made by one instance is
 * seen by another only once it has followed the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/Agenda.h"
#include "core/AgendaError.h"
#include "core/AgendaFile.h"
#include "core/AlarmState.h"
#include "core/Clock.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

const TDateTime kToday = LocalDateTime(2026, 12, 15, 0, 0, 0, 0);
// The column after the H holds a blank or the V of an acknowledged record. A snooze is kept under
// the line without that column, so kBudgetName has one space where kBudget has two.
const std::string kBudget = "26/12/15 15H  R\xE9union budget";
const std::string kBudgetName = "26/12/15 15H R\xE9union budget";

TDateTime At(int hour, int minute, int day = 15) {
    return LocalDateTime(2026, 12, day, hour, minute, 0, 0);
}

}  // namespace

TEST(AlarmStateText, EveryItemReadBackAndWrittenAsItWas) {
    const std::string text =
        "SON non\r\n"
        "TIC 2026-12-15 10:00:00 portable\r\n"
        "TIC 2026-12-15 10:00:10 bureau de Jean\r\n"
        "AVANCE 15 26/12/15 15H\r\n"
        "AVANCE 1440 26/12/16  7H\r\n"
        "RAPPEL 2026-12-15 15:10:00 26/12/15 15H R\xE9union budget\r\n"
        "MANQUEE 26/12/14 15H R\xE9union budget\r\n";
    // The expectations below show two kinds of key. A lead belongs to a day and hour, so kBudget
    // finds the 15 minutes stored for "26/12/15 15H" whatever its text, while a snooze belongs to
    // one record, text included.
    const AlarmState state = ReadAlarmState(text);
    EXPECT_FALSE(state.soundOn);
    EXPECT_EQ(state.lastTicks.at("portable"), At(10, 0));
    EXPECT_EQ(state.lastTicks.size(), 2U);
    EXPECT_EQ(LeadMinutesOf(state, kBudget), 15);
    EXPECT_EQ(LeadMinutesOf(state, "26/12/16  7H  Caf\xE9"), 1440);
    EXPECT_EQ(LeadMinutesOf(state, "26/12/15 16H  Autre"), kDefaultAlarmLeadMinutes);
    ASSERT_TRUE(SnoozedUntil(state, kBudget));
    // Times are counted in days, so 1e-9 allows about 0.09 ms of rounding.
    EXPECT_NEAR(*SnoozedUntil(state, kBudget), At(15, 10), 1e-9);
    // The acknowledgement flag is no part of the name; the text is.
    EXPECT_TRUE(SnoozedUntil(state, "26/12/15 15HV R\xE9union budget"));
    EXPECT_FALSE(SnoozedUntil(state, "26/12/15 15H  R\xE9union budget report\xE9"));
    EXPECT_TRUE(state.listedMissed.contains("26/12/14 15H R\xE9union budget"));
    EXPECT_TRUE(state.unreadable.empty());
    // The two TIC lines trade places because ticks are written in the order of their names, not in
    // the order they were read.
    const std::string sorted =
        "SON non\r\n"
        "TIC 2026-12-15 10:00:10 bureau de Jean\r\n"
        "TIC 2026-12-15 10:00:00 portable\r\n"
        "AVANCE 15 26/12/15 15H\r\n"
        "AVANCE 1440 26/12/16  7H\r\n"
        "RAPPEL 2026-12-15 15:10:00 26/12/15 15H R\xE9union budget\r\n"
        "MANQUEE 26/12/14 15H R\xE9union budget\r\n";
    EXPECT_EQ(ComposeAlarmState(state), sorted);
}

TEST(AlarmStateText, LinesOfOtherShapesAreKeptAfterTheOthers) {
    // Each line departs from a valid shape in one way: month 13, a tick without a name, a lead
    // outside 0 to 1440, a lead key without its hour, hour 25, a blank text, dashes in the date.
    // The last one passes its length of 7, since a plain literal would end at the NUL and leave
    // just "TIC".
    const std::string kept[] = {
        "SON peut-\xEAtre",
        "TIC 2026-13-15 10:00:00 portable",
        "TIC 2026-12-15 10:00:00",
        "AVANCE 1441 26/12/15 15H",
        "AVANCE -1 26/12/15 15H",
        "AVANCE 15 26/12/15",
        "RAPPEL 2026-12-15 25:00:00 26/12/15 15H texte",
        "RAPPEL 2026-12-15 15:00:00 26/12/15 15H  ",
        "MANQUEE 26-12-14 15H texte",
        "rappel en minuscules",
        std::string("TIC\0nul", 7),
    };
    // Blank lines are dropped and do not count as unreadable. The input ends its lines with a bare
    // LF, yet the written text has CR LF throughout.
    std::string text = "\r\n   \r\nSON oui\n";
    for (const std::string& line : kept) text += line + "\n";
    const AlarmState state = ReadAlarmState(text);
    EXPECT_TRUE(state.lastTicks.empty());
    EXPECT_TRUE(state.leads.empty());
    EXPECT_TRUE(state.snoozes.empty());
    ASSERT_EQ(state.unreadable.size(), std::size(kept));
    std::string written = "SON oui\r\n";
    // NUL lines are set aside by the reading rules, before the others.
    written += kept[std::size(kept) - 1] + "\r\n";
    // Stops one short of the end, as the NUL line has already been placed first.
    for (std::size_t i = 0; i + 1 < std::size(kept); ++i) written += kept[i] + "\r\n";
    EXPECT_EQ(ComposeAlarmState(state), written);
}

TEST(AlarmStateText, LeadsAreClampedAndFiveIsNoLine) {
    AlarmState state;
    // 2000 is brought down to the maximum instead of being refused, so the line written later can
    // be read back.
    SetLeadMinutes(state, "26/12/15 15H", 2000);
    EXPECT_EQ(LeadMinutesOf(state, kBudget), kMaxAlarmLeadMinutes);
    // Setting the default removes the entry, while 0 is a lead of its own and must be written, or
    // it would come back as five.
    SetLeadMinutes(state, "26/12/15 15H", 5);
    EXPECT_TRUE(state.leads.empty());
    SetLeadMinutes(state, "26/12/15 15H", 0);
    EXPECT_EQ(ComposeAlarmState(state), "SON oui\r\nAVANCE 0 26/12/15 15H\r\n");
}

TEST(AlarmStateMerge, ACopyAddsWhatTheFileLacksAndKeepsItsSound) {
    AlarmState file = ReadAlarmState(
        "SON non\r\nTIC 2026-12-15 10:00:00 a\r\nAVANCE 15 26/12/15 15H\r\n"
        "RAPPEL 2026-12-15 15:10:00 26/12/15 15H R\xE9union budget\r\nXX\r\n");
    // The copy disagrees with the file on four items. The file keeps its sound, its tick of 10:00
    // against 09:00 and its lead of 15 against 30, but the snooze takes the copy's 15:30 over
    // 15:10. What only the copy has is added, and XX, present in both, is not doubled.
    const AlarmState copy = ReadAlarmState(
        "SON oui\r\nTIC 2026-12-15 09:00:00 a\r\nTIC 2026-12-15 11:00:00 b\r\n"
        "AVANCE 30 26/12/15 15H\r\nAVANCE 0 26/12/15 16H\r\n"
        "RAPPEL 2026-12-15 15:30:00 26/12/15 15H R\xE9union budget\r\n"
        "MANQUEE 26/12/14 15H Hier\r\nXX\r\nYY\r\n");
    MergeAlarmState(file, copy);
    EXPECT_FALSE(file.soundOn);
    EXPECT_EQ(file.lastTicks.at("a"), At(10, 0));
    EXPECT_EQ(file.lastTicks.at("b"), At(11, 0));
    EXPECT_EQ(LeadMinutesOf(file, kBudget), 15);
    EXPECT_EQ(file.leads.at("26/12/15 16H"), 0);
    EXPECT_NEAR(file.snoozes.at(kBudgetName), At(15, 30), 1e-9);
    EXPECT_TRUE(file.listedMissed.contains("26/12/14 15H Hier"));
    EXPECT_EQ(file.unreadable, (std::vector<std::string>{"XX", "YY"}));
}

TEST(AlarmStatePrune, WhatNoLongerMattersTodayGoes) {
    struct Case {
        const char* line;
        bool stays;
    };
    // With today at 15 December, a missed alarm of the 7th is eight days old and stays, one of the
    // 6th goes, and one of a day to come goes too. A lead goes once its day is past, up to a year
    // back: 25/12/15 is dropped, 24/12/14 is not.
    const Case cases[] = {
        {"RAPPEL 2026-12-15 15:10:00 26/12/15 15H Aujourd'hui", true},
        // Put off past midnight: its day is over at midnight.
        {"RAPPEL 2026-12-15 00:20:00 26/12/14 23H Hier soir", false},
        {"MANQUEE 26/12/15 15H Aujourd'hui", true},
        {"MANQUEE 26/12/07 15H Il y a huit jours", true},
        {"MANQUEE 26/12/06 15H Il y a neuf jours", false},
        {"MANQUEE 26/12/16 15H Demain", false},
        {"AVANCE 15 26/12/15 15H", true},
        {"AVANCE 15 26/12/20 15H", true},
        {"AVANCE 15 26/12/14 15H", false},
        {"AVANCE 15 25/12/15 15H", false},
        // Farther back than a year: a key of a century before or after.
        {"AVANCE 15 24/12/14 15H", true},
    };
    for (const Case& test : cases) {
        AlarmState state = ReadAlarmState(std::string(test.line) + "\r\n");
        // An unreadable line would be kept and written back, and so pass for one that stays.
        ASSERT_TRUE(state.unreadable.empty()) << test.line;
        PruneAlarmState(state, kToday);
        // A state with nothing left in it still writes its sound line, so any other text means the
        // line survived.
        EXPECT_EQ(ComposeAlarmState(state) != "SON oui\r\n", test.stays) << test.line;
    }
}

TEST(AlarmStateFileName, BesideTheDataFile) {
    EXPECT_EQ(AlarmStateFile("/opt/calepin/calepin.dat"), "/opt/calepin/calepin.alm");
    // Without an extension to replace, the new one is appended.
    EXPECT_EQ(AlarmStateFile("ab"), "ab.alm");
}

class AlarmStateStoreTest : public ::testing::Test {
  protected:
    // The two paths below are built from the folder, so it has to be declared before them.
    TempFolder folder;
    fs::path agenda = folder.path() / "calepin.dat";
    fs::path stateFile = folder.path() / "calepin.alm";

    static void Snooze(AlarmState& state) { state.snoozes[kBudgetName] = At(15, 10); }
};

TEST_F(AlarmStateStoreTest, AMissingFileIsTheDefaultsAndANewOneIsTheUsersAlone) {
    AlarmStateStore store(agenda);
    store.load();
    EXPECT_EQ(store.state(), AlarmState{});
    store.update([](AlarmState& state) { state.soundOn = false; }, kToday);
    EXPECT_EQ(ReadBytes(stateFile), "SON non\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(stateFile.c_str(), &info), 0);
    // The mask removes the file type from st_mode and leaves the permission bits: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

TEST_F(AlarmStateStoreTest, EachUpdateStartsFromTheFileAsItIsThen) {
    AlarmStateStore mine(agenda), theirs(agenda);
    mine.load();
    theirs.load();
    theirs.update(Snooze, kToday);
    // Mine never read their snooze: it is kept, and so are unreadable lines.
    WriteBytes(stateFile, ReadBytes(stateFile) + "ligne de la main de Jean\r\n");
    // This store loaded when there was no file, so writing its own memory would lose both the
    // snooze and the hand-written line. All three being present proves that update reads the file
    // again before applying its change.
    mine.update([](AlarmState& state) { state.soundOn = false; }, kToday);
    EXPECT_FALSE(mine.state().soundOn);
    EXPECT_TRUE(SnoozedUntil(mine.state(), kBudget));
    EXPECT_EQ(ReadBytes(stateFile),
              "SON non\r\nRAPPEL 2026-12-15 15:10:00 26/12/15 15H R\xE9union budget\r\n"
              "ligne de la main de Jean\r\n");
}

TEST_F(AlarmStateStoreTest, FollowSeesAnotherStoresWriteAndNothingElse) {
    AlarmStateStore mine(agenda), theirs(agenda);
    mine.load();
    theirs.load();
    EXPECT_FALSE(mine.follow());
    theirs.update(Snooze, kToday);
    EXPECT_TRUE(mine.follow());
    EXPECT_TRUE(SnoozedUntil(mine.state(), kBudget));
    // The first follow has taken the change in, so the same write is not reported twice.
    EXPECT_FALSE(mine.follow());
    // A data file written beside it changes the folder, not the state.
    WriteBytes(agenda, kBudget + "\r\n");
    EXPECT_FALSE(mine.follow());
}

TEST_F(AlarmStateStoreTest, ConflictCopiesAreMergedAndSetAside) {
    AlarmStateStore store(agenda);
    store.load();
    store.update([](AlarmState& state) { state.soundOn = false; }, kToday);
    const fs::path copy = folder.path() / "calepin.sync-conflict-20261215-101010-ABCDEFG.alm";
    WriteBytes(copy, "SON oui\r\nRAPPEL 2026-12-15 15:10:00 26/12/15 15H R\xE9union budget\r\n");
    // The state file itself has not changed; the copy alone makes follow return true. Its snooze
    // is merged, but its "SON oui" does not undo the file's sound.
    EXPECT_TRUE(store.follow());
    EXPECT_TRUE(SnoozedUntil(store.state(), kBudget));
    EXPECT_FALSE(store.state().soundOn);
    // Any update will do here: it writes the merged state, after which the copy is found in the
    // subfolder and no longer beside the file, where it would be merged again.
    store.update([](AlarmState& state) { state.lastTicks["portable"] = At(10, 0); }, kToday);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(folder.path() / "conflits-fusionnes" / copy.filename()));
    EXPECT_EQ(ReadBytes(stateFile),
              "SON non\r\nTIC 2026-12-15 10:00:00 portable\r\n"
              "RAPPEL 2026-12-15 15:10:00 26/12/15 15H R\xE9union budget\r\n");
}

TEST_F(AlarmStateStoreTest, AFailedWriteKeepsTheChangeForTheNextOne) {
    AlarmStateStore store(agenda);
    store.load();
    // A directory at the state file's path makes the write fail.
    fs::create_directory(stateFile);
    EXPECT_THROW(store.update(Snooze, kToday), AgendaError);
    // The change stays in memory after the exception, and the next successful update writes it
    // along with its own.
    EXPECT_TRUE(SnoozedUntil(store.state(), kBudget));
    fs::remove(stateFile);
    store.update([](AlarmState& state) { state.soundOn = false; }, kToday);
    EXPECT_EQ(ReadBytes(stateFile),
              "SON non\r\nRAPPEL 2026-12-15 15:10:00 26/12/15 15H R\xE9union budget\r\n");
}

TEST_F(AlarmStateStoreTest, TheLastTickIsWrittenEveryFewMinutesOrWhenTheClockGoesBack) {
    AlarmStateStore store(agenda);
    store.load();
    struct Step {
        TDateTime now;
        bool force;
        const char* written;  // the tick the file holds after it
    };
    // The tick is written again once five minutes separate it from the written one: 10:04 is not
    // enough, 10:05 is. An earlier time is written at once, and force writes after a single
    // second.
    const Step steps[] = {
        {At(10, 0), false, "10:00:00"}, {At(10, 1), false, "10:00:00"},
        {At(10, 4), false, "10:00:00"}, {At(10, 5), false, "10:05:00"},
        {At(9, 0), false, "09:00:00"},  {At(9, 0) + 1.0 / 86400, true, "09:00:01"},
        {At(9, 2), false, "09:00:01"},
    };
    for (const Step& step : steps) {
        store.noteTick("portable", step.now, step.force);
        EXPECT_EQ(ReadBytes(stateFile),
                  std::string("SON oui\r\nTIC 2026-12-15 ") + step.written + " portable\r\n")
            << step.written;
        // Memory follows each tick, even when the file is left alone.
        EXPECT_NEAR(store.state().lastTicks.at("portable"), step.now, 1e-9);
    }
}

// Agendas on one folder, as two machines sharing it through a sync engine.
class AgendaSnooze : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(agendaFile, kBudget + "\r\n" + kOther + "\r\n");
        // Both agendas load the same two records before any state file exists, so neither starts
        // with a snooze.
        for (Agenda* agenda : {&mine, &theirs}) {
            ASSERT_TRUE(agenda->open());
            ASSERT_TRUE(agenda->load());
        }
    }
    static std::string Due(Agenda& agenda) { return agenda.checkAlarms().due.value_or("-"); }

    const std::string kOther = "26/12/15 16H  Autre";
    // At 15:56 both records are due with the default lead, since 15H began at 14:55 and 16H at
    // 15:55.
    TestClock clock{2026, 12, 15, 15, 56};
    TempFolder folder;
    fs::path agendaFile = folder.path() / "calepin.dat";
    Agenda mine{agendaFile}, theirs{agendaFile};
};

TEST_F(AgendaSnooze, PutOffUntilItsTimeWhileTheNextDueRecordShows) {
    ASSERT_EQ(mine.checkAlarms().dueRecords, (std::vector<std::string>{kBudget, kOther}));
    // Ten minutes from 15:56 end at 16:06: at 16:05 the record is still hidden, and at 16:06 it is
    // back ahead of the other.
    mine.snooze({kBudget}, 10);
    struct Step {
        int hour, minute;
        std::string due;
        std::size_t dueCount;
    };
    const Step steps[] = {
        {15, 56, kOther, 1}, {16, 5, kOther, 1}, {16, 6, kBudget, 2}, {23, 0, kBudget, 2}};
    for (const Step& step : steps) {
        clock.set(2026, 12, 15, step.hour, step.minute);
        const AlarmCheck check = mine.checkAlarms();
        EXPECT_EQ(check.due.value_or("-"), step.due) << step.hour << ":" << step.minute;
        EXPECT_EQ(check.dueRecords.size(), step.dueCount) << step.hour << ":" << step.minute;
    }
}

TEST_F(AgendaSnooze, KeptAcrossARestartAndSeenByTheOtherMachineAtItsNextLook) {
    mine.snooze({kBudget, kOther}, 30);
    // The snooze is already in the file, but this instance shows the record until followFile reads
    // it.
    EXPECT_EQ(Due(theirs), kBudget);
    theirs.followFile();
    EXPECT_EQ(Due(theirs), "-");
    Agenda restarted(agendaFile);
    ASSERT_TRUE(restarted.open());
    ASSERT_TRUE(restarted.load());
    EXPECT_EQ(Due(restarted), "-");
    // Acknowledged on the other machine: its snooze goes, the other stays.
    ASSERT_TRUE(theirs.acknowledge(kOther, kToday));
    mine.followFile();
    EXPECT_FALSE(SnoozedUntil(mine.alarmState().state(), kOther));
    EXPECT_TRUE(SnoozedUntil(mine.alarmState().state(), kBudget));
    // Thirty minutes from 15:56. The restarted agenda has not followed the acknowledgement, which
    // does not matter here because kBudget comes first.
    clock.set(2026, 12, 15, 16, 26);
    EXPECT_EQ(Due(restarted), kBudget);
}

TEST_F(AgendaSnooze, ASnoozeOutlivingItsDayGoesWithIt) {
    const std::string late = "26/12/15 23H  Tard";
    WriteBytes(agendaFile, late + "\r\n");
    mine.followFile();
    clock.set(2026, 12, 15, 23, 50);
    // Sixty minutes from 23:50 run to 00:50, past the end of the record's day.
    mine.snooze({late}, 60);
    EXPECT_EQ(Due(mine), "-");
    clock.set(2026, 12, 16, 0, 30);
    // At 00:30 the snooze has not run out, yet an unrelated change is enough to prune it, because
    // its record belongs to the day before.
    mine.setAlarmSound(false);
    EXPECT_TRUE(mine.alarmState().state().snoozes.empty());
    EXPECT_EQ(ReadBytes(AlarmStateFile(agendaFile)), "SON non\r\n");
}
