// The step carried out on a real data file and folder: records changed there
// are written as a day edit writes them, the index survives a restart, and a
// step with nothing to do reads nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Agenda.h"
#include "core/AgendaError.h"
#include "core/AgendaStore.h"
#include "core/SeriesFile.h"
#include "interchange/LocalZone.h"
#include "remote/FolderSync.h"
#include "remote/SeriesSync.h"
#include "remote/SyncIndex.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"

namespace {

constexpr std::int64_t kNow = 1797325200;  // 2026-12-15 08:00 UTC

class FolderSyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(vdir);
        WriteBytes(file, "26/12/15 14HV Dentiste\r\n26/12/16 10H  Garage\r\n");
        ASSERT_TRUE(agenda.open());
        ASSERT_TRUE(agenda.load());
    }
    Lines fileLines() {
        AgendaList lines;
        LoadAgendaFile(lines, file);
        return Sorted(ListLines(lines));
    }
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "calepin.dat";
    const std::filesystem::path vdir = folder.path() / "vdir";
    const std::filesystem::path index = folder.path() / "index";
    const LocalZone zone{"Europe/Paris"};
    Agenda agenda{file};
};

TEST_F(FolderSyncTest, ChangesThereReachTheDataFileAndTheIndexOutlivesTheProgram) {
    {
        FolderSync sync(vdir, index, zone);
        EXPECT_EQ(sync.step(agenda, 2026, kNow).sent, 2u);
        EXPECT_EQ(sync.step(agenda, 2026, kNow).sent, 0u);
    }
    std::string item = ReadBytes(vdir / "261216-10.ics");
    item.replace(item.find("SUMMARY:Garage"), 14, "SUMMARY:Garage Renault");
    WriteBytes(vdir / "261216-10.ics", item);
    std::filesystem::remove(vdir / "261215-14.ics");
    FolderSync restarted(vdir, index, zone);
    const FolderSyncResult result = restarted.step(agenda, 2026, kNow);
    EXPECT_EQ(result.sent, 0u);
    EXPECT_EQ(fileLines(), Lines{"26/12/16 10H  Garage Renault"});
    EXPECT_EQ(Sorted(ListLines(*agenda.AgendaLines())), Lines{"26/12/16 10H  Garage Renault"});
}

TEST_F(FolderSyncTest, AQuietStepReadsNothingUntilASideChanges) {
    FolderSync sync(vdir, index, zone);
    sync.step(agenda, 2026, kNow);
    sync.step(agenda, 2026, kNow);  // nothing to do: remembered as quiet
    // An item cut short (a killed write) is left alone, and so are its record
    // and the other changes of the step.
    WriteBytes(vdir / "261216-10.ics", "BEGIN:VCALENDAR\r\n");
    EXPECT_EQ(sync.step(agenda, 2026, kNow).received, 0u);
    const DayEdit taken = agenda.takeDay(BuildDate(2026, 12, 17));
    agenda.putDayBack(taken, {"26/12/17 11H  Banque"});
    const FolderSyncResult result = sync.step(agenda, 2026, kNow);
    EXPECT_EQ(result.sent, 1u);
    EXPECT_EQ(result.received, 0u);
    EXPECT_EQ(fileLines(),
              (Lines{"26/12/15 14HV Dentiste", "26/12/16 10H  Garage", "26/12/17 11H  Banque"}));
}

TEST_F(FolderSyncTest, APlanTheAgendaOutranIsDroppedAndTheEditStays) {
    FolderSync sync(vdir, index, zone);
    sync.step(agenda, 2026, kNow);
    std::string item = ReadBytes(vdir / "261216-10.ics");
    item.replace(item.find("SUMMARY:Garage"), 14, "SUMMARY:Garage Renault");
    // Replaced as vdirsyncer does, by a rename.
    WriteBytes(vdir / "new.tmp", item);
    std::filesystem::rename(vdir / "new.tmp", vdir / "261216-10.ics");
    const std::optional<FolderSyncSnapshot> taken = sync.snapshot(agenda, 2026, kNow, true);
    ASSERT_TRUE(taken);
    const std::optional<ReconcilePlan> plan = sync.plan(*taken);
    ASSERT_TRUE(plan && plan->changesRecords());
    // The day edited while the plan was worked out: the plan would undo it.
    const DayEdit day = agenda.takeDay(BuildDate(2026, 12, 16));
    agenda.putDayBack(day, {"26/12/16 10H  Garage (pneus)"});
    EXPECT_FALSE(sync.applyRecords(agenda, *taken, *plan));
    EXPECT_EQ(fileLines(), (Lines{"26/12/15 14HV Dentiste", "26/12/16 10H  Garage (pneus)"}));
    // Worked out again, both changes are kept, once each.
    EXPECT_EQ(sync.step(agenda, 2026, kNow).conflicts, 1u);
    EXPECT_EQ(fileLines(),
              (Lines{"26/12/15 14HV Dentiste", "26/12/16 10H  (conflit) Garage Renault",
                     "26/12/16 10H  Garage (pneus)"}));
}

TEST_F(FolderSyncTest, AFolderEmptiedUnderSeriesOnlyRemovesNoSeries) {
    const DayEdit taken = agenda.takeDay(BuildDate(2026, 12, 15));
    agenda.putDayBack(taken, {});
    const DayEdit other = agenda.takeDay(BuildDate(2026, 12, 16));
    agenda.putDayBack(other, {});
    Series weekly;
    weekly.firstDay = "26/12/07";
    weekly.hourField = "10H";
    weekly.rule = "FREQ=WEEKLY;BYDAY=MO";
    weekly.text = "R\xE9union";
    agenda.addSeries(weekly);
    FolderSync sync(vdir, index, zone);
    EXPECT_EQ(sync.step(agenda, 2026, kNow).sent, 1u);
    for (const auto& item : std::filesystem::directory_iterator(vdir))
        std::filesystem::remove(item.path());
    EXPECT_TRUE(sync.step(agenda, 2026, kNow).refusedEmptyFolder);
    EXPECT_EQ(agenda.series().size(), 1u);
}

TEST_F(FolderSyncTest, AFullDiskChangesNoRecordAndTheNextStepCatchesUp) {
    FolderSync sync(vdir, index, zone);
    {
        const FileSizeLimit full(64);
        EXPECT_THROW(sync.step(agenda, 2026, kNow), AgendaError);
    }
    EXPECT_FALSE(std::filesystem::exists(index));
    EXPECT_EQ(fileLines().size(), 2u);
    EXPECT_EQ(sync.step(agenda, 2026, kNow).sent, 2u);
    EXPECT_EQ(sync.step(agenda, 2026, kNow).sent, 0u);
}

}  // namespace

// Both index files: what is written reads back; a line cut short, a hash that
// is no number or an empty name is dropped; another format is not read.
TEST(SyncIndexFiles, ReadBackWhatIsWrittenAndDropWhatCannotBeRead) {
    const std::vector<SyncEntry> records = {
        {"a@calepin", "261215-14.ics", "26/12/15 14H", 0x1f, 0xffffffffffffffff, true, "9 1 2"},
        {"b@calepin", "261216-10.ics", "26/12/16 10H", 0, 7, false, ""},
    };
    const std::vector<SeriesEntry> series = {
        {"s@calepin", "series-1.ics", "26/12/01 15H", 0xabc, 0xdef},
    };
    const std::string badLines =
        "cut\tshort\n"
        "c@calepin\tc.ics\tzz\t1\t-\t-\t26/12/17  9H\n"
        "\td.ics\t1\t1\t-\t-\t26/12/18  9H\n";
    EXPECT_EQ(ReadSyncIndex(WriteSyncIndex(records) + badLines), records);
    EXPECT_EQ(ReadSeriesIndex(WriteSeriesIndex(series) + badLines), series);
    EXPECT_EQ(ReadSyncIndex(WriteSeriesIndex(series)), std::nullopt);
    EXPECT_EQ(ReadSeriesIndex(""), std::nullopt);
}
