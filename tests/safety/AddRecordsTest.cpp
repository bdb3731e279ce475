// Records added from outside the day editor (an imported calendar): written
// under the lock over the file as it is then, so nothing another copy saved
// since the load is lost, conflict copies merged as at a day save.
#include <gtest/gtest.h>

#include "SafetyFixture.h"
#include "core/AgendaFile.h"
#include "core/ConflictCopies.h"

namespace fs = std::filesystem;

namespace {

const TDateTime dayB = BuildDate(2003, 3, 16);

class AddRecordsTest : public ::testing::Test {
  protected:
    TempFolder folder;
    fs::path file = folder.path() / "calepin.dat";
    const std::string a1 = "03/03/15 10H  r\xE9union", a3 = "03/03/15 14H  dentiste",
                      a3done = "03/03/15 14HV dentiste", b1 = "03/03/16  9H  banque",
                      c1 = "03/03/17 12H  d\xE9jeuner", c2 = "03/03/17 15H  cin\xE9ma";
    Copy importer{file};
    Copy running{file};
};

TEST_F(AddRecordsTest, AddsOnlyWhatIsNotThereAcknowledgedOrNot) {
    WriteBytes(file, Text({a1, a3done}));
    importer.load();
    EXPECT_EQ(importer.store.addRecords(importer.list, {c1, a3, a1, c2}), 2u);
    EXPECT_EQ(ReadBytes(file), Text({a1, a3done, c1, c2}));
    EXPECT_EQ(importer.lines(), (std::vector<std::string>{a1, a3done, c1, c2}));

    // The same records again: nothing new, nothing written.
    const FileStamp before = StampOf(file);
    EXPECT_EQ(importer.store.addRecords(importer.list, {c1, c2}), 0u);
    EXPECT_EQ(StampOf(file), before);
}

TEST_F(AddRecordsTest, MissingFileIsCreated) {
    importer.load();
    EXPECT_EQ(importer.store.addRecords(importer.list, {c1}), 1u);
    EXPECT_EQ(ReadBytes(file), Text({c1}));
}

// The dialog stays open as long as the user likes: another copy saves meanwhile.
TEST_F(AddRecordsTest, KeepsWhatAnotherCopySavedSinceTheLoad) {
    WriteBytes(file, Text({a1}));
    importer.load();
    running.load();
    running.edit(dayB, {}, {b1});
    EXPECT_EQ(importer.store.addRecords(importer.list, {c1}), 1u);
    EXPECT_EQ(ReadBytes(file), Text({a1, b1, c1}));

    // The running copy reads it at its next look and keeps every record.
    EXPECT_TRUE(running.store.followFile(running.list));
    EXPECT_EQ(running.lines(), (std::vector<std::string>{a1, b1, c1}));
}

// A record another copy added since the load is not added twice, nor its
// acknowledged twin undone.
TEST_F(AddRecordsTest, RecordSavedMeanwhileIsNotAddedAgain) {
    WriteBytes(file, Text({a1, a3}));
    importer.load();
    running.load();
    running.edit(BuildDate(2003, 3, 15), {a1}, {a3done});
    EXPECT_EQ(importer.store.addRecords(importer.list, {a3, c1}), 1u);
    EXPECT_EQ(ReadBytes(file), Text({a1, a3done, c1}));
}

TEST_F(AddRecordsTest, MergesConflictCopiesAndSetsThemAside) {
    const std::string early = "calepin.sync-conflict-20030315-101500-ABCDEFG.dat";
    const std::string late = "calepin.sync-conflict-20030316-101500-ABCDEFG.dat";
    WriteBytes(file, Text({a1}));
    WriteBytes(folder.path() / early, Text({a1, a3}));
    importer.load();
    WriteBytes(folder.path() / late, Text({b1}));
    EXPECT_EQ(importer.store.addRecords(importer.list, {c1}), 1u);
    EXPECT_EQ(ReadBytes(file), Text({a1, a3, b1, c1}));
    EXPECT_EQ(importer.lines(), (std::vector<std::string>{a1, a3, b1, c1}));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"calepin.dat", kMergedCopiesFolder}));
}

TEST_F(AddRecordsTest, FailedWriteLeavesFileAndListAsTheyWere) {
    WriteBytes(file, Text({a1}));
    importer.load();
    {
        FileSizeLimit limit(10);
        EXPECT_EQ(ErrorOf([&] { importer.store.addRecords(importer.list, {c1}); }),
                  CutShortMessage(file));
    }
    EXPECT_EQ(ReadBytes(file), Text({a1}));
    EXPECT_EQ(importer.lines(), (std::vector<std::string>{a1}));
    EXPECT_EQ(importer.store.addRecords(importer.list, {c1}), 1u);
    EXPECT_EQ(ReadBytes(file), Text({a1, c1}));
}

}  // namespace
