// The data file in a folder that a sync engine keeps in step with another
// machine: its conflict copies are merged and set aside, a running copy
// follows the file, and nothing of ours lies beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <optional>
#include <thread>

#include "SafetyFixture.h"
#include "core/Agenda.h"
#include "core/AgendaFile.h"
#include "core/ConflictCopies.h"

namespace fs = std::filesystem;

namespace {

const TDateTime dayA = BuildDate(2003, 3, 15);
const TDateTime dayB = BuildDate(2003, 3, 16);
const TDateTime dayC = BuildDate(2003, 3, 17);
const std::string kSyncthingCopy = "calepin.sync-conflict-20030315-101500-ABCDEFG.dat";

class SyncFolderTest : public ::testing::Test {
  protected:
    TempFolder folder;
    fs::path file = folder.path() / "calepin.dat";
    fs::path aside = folder.path() / kMergedCopiesFolder;
    const std::string a1 = "03/03/15 10H  r\xE9union", a2 = "03/03/15 11H  caf\xE9",
                      a3 = "03/03/15 14H  dentiste", a3done = "03/03/15 14HV dentiste",
                      b1 = "03/03/16  9H  banque", c1 = "03/03/17 12H  d\xE9jeuner";
    Copy first{file};
    Copy second{file};
};

struct CopyCase {
    const char* what;
    std::vector<std::string> file;
    std::string name, copy;
    std::vector<std::string> saved;  // after a save that adds c1
    bool setAside;
};

// One save of a copy that started beside a conflict copy.
TEST_F(SyncFolderTest, ConflictCopyIsMergedByRecordAndSetAside) {
    const std::string a1other =
        "03/03/15 10H  r\xE9union annul\xE9"
        "e";
    const CopyCase cases[] = {
        {"other day", {a1}, kSyncthingCopy, Text({a1, b1}), {a1, b1, c1}, true},
        {"same day, other hour", {a1}, kSyncthingCopy, Text({a2}), {a1, a2, c1}, true},
        {"same hour, other text", {a1}, kSyncthingCopy, Text({a1other}), {a1, a1other, c1}, true},
        {"acknowledged here only", {a3done}, kSyncthingCopy, Text({a3}), {a3done, c1}, true},
        {"acknowledged there only", {a3}, kSyncthingCopy, Text({a3done}), {a3done, c1}, true},
        {"both acknowledged", {a3done}, kSyncthingCopy, Text({a3done}), {a3done, c1}, true},
        {"Nextcloud",
         {a1},
         "calepin (conflicted copy 2003-03-15 101500).dat",
         Text({b1}),
         {a1, b1, c1},
         true},
        {"Dropbox",
         {a1},
         "calepin (Jean's conflicted copy 2003-03-15).dat",
         Text({b1}),
         {a1, b1, c1},
         true},
        {"not text", {a1}, kSyncthingCopy, std::string("03/03/16 \0\x01\x02", 12), {a1, c1}, false},
        {"only looks like a copy", {a1}, "calepin-conflict.txt", Text({b1}), {a1, c1}, false},
        {"another file's copy",
         {a1},
         "calepinette.sync-conflict-1.dat",
         Text({b1}),
         {a1, c1},
         false},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder where;
        const fs::path data = where.path() / "calepin.dat";
        WriteBytes(data, Text(c.file));
        WriteBytes(where.path() / c.name, c.copy);
        Copy copy(data);
        copy.load();
        copy.edit(dayC, {}, {c1});
        EXPECT_EQ(ReadBytes(data), Text(c.saved));
        EXPECT_EQ(copy.lines(), c.saved);
        const fs::path setAside = where.path() / kMergedCopiesFolder / c.name;
        EXPECT_EQ(fs::exists(setAside), c.setAside);
        EXPECT_EQ(fs::exists(where.path() / c.name), !c.setAside);
        if (c.setAside) {
            EXPECT_EQ(ReadBytes(setAside), c.copy);
        }
    }
}

// A record the user deleted after the merge stays deleted: the copy is
// merged once, then lies in the subfolder where nothing reads it.
TEST_F(SyncFolderTest, CopyIsNeverMergedTwice) {
    WriteBytes(file, Text({a1}));
    WriteBytes(folder.path() / kSyncthingCopy, Text({a1, b1, c1}));
    first.load();
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, b1, c1}));
    first.edit(dayB, {}, {});  // deletes b1
    first.edit(dayA, {a1}, {a2});
    EXPECT_EQ(ReadBytes(file), Text({a1, a2, c1}));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"calepin.dat", kMergedCopiesFolder}));

    Copy later(file);
    later.load();
    later.edit(dayC, {c1}, {});
    EXPECT_EQ(ReadBytes(file), Text({a1, a2, c1}));
}

// A load read on another thread and handed over: the store that adopts it
// knows the file and the merged copy as after its own load, and the read
// wrote nothing.
TEST_F(SyncFolderTest, LoadReadOnAnotherThreadIsAdoptedWhole) {
    WriteBytes(file, Text({a1}));
    WriteBytes(folder.path() / kSyncthingCopy, Text({a1, b1}));
    LoadedAgenda loaded =
        std::async(std::launch::async, [this] { return ReadAgendaFile(file); }).get();
    first.list.add(c1);  // what the list held goes
    EXPECT_TRUE(first.store.adoptLoad(std::move(loaded.state)));
    first.list = std::move(loaded.lines);
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, b1}));
    EXPECT_EQ(ReadBytes(file), Text({a1}));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"calepin.dat", kSyncthingCopy}));
    // Nothing changed since the read: a look at the file reads nothing again.
    EXPECT_FALSE(first.store.followFile(first.list));
    first.edit(dayA, {a1}, {a2});
    EXPECT_EQ(ReadBytes(file), Text({a1, a2, b1}));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"calepin.dat", kMergedCopiesFolder}));
}

// A copy that appears while the program runs is merged under the lock of the
// next save; a name already taken in the subfolder is kept, the new one numbered.
TEST_F(SyncFolderTest, CopyAppearingWhileRunningIsMergedAtTheNextSave) {
    WriteBytes(file, Text({a1}));
    first.load();
    fs::create_directory(aside);
    WriteBytes(aside / kSyncthingCopy, "plus ancien");
    WriteBytes(folder.path() / kSyncthingCopy, Text({a1, b1}));
    first.edit(dayC, {}, {c1});
    EXPECT_EQ(ReadBytes(file), Text({a1, b1, c1}));
    EXPECT_EQ(ReadBytes(aside / kSyncthingCopy), "plus ancien");
    EXPECT_EQ(ReadBytes(aside / "calepin.sync-conflict-20030315-101500-ABCDEFG (2).dat"),
              Text({a1, b1}));
}

// A failed save sets nothing aside: the copy's records are still only there.
TEST_F(SyncFolderTest, FailedSaveKeepsTheCopyInPlace) {
    WriteBytes(file, Text({a1}));
    first.load();
    WriteBytes(folder.path() / kSyncthingCopy, Text({b1}));
    {
        FileSizeLimit limit(10);
        EXPECT_EQ(ErrorOf([&] { first.edit(dayC, {}, {c1}); }), CutShortMessage(file));
    }
    EXPECT_TRUE(fs::exists(folder.path() / kSyncthingCopy));
    first.edit(dayA, {a1}, {a2});
    EXPECT_EQ(ReadBytes(file), Text({a1, a2, b1, c1}));
    EXPECT_FALSE(fs::exists(folder.path() / kSyncthingCopy));
}

TEST_F(SyncFolderTest, RunningCopyFollowsTheFile) {
    WriteBytes(file, Text({a1}));
    first.load();
    second.load();
    EXPECT_FALSE(first.store.followFile(first.list));  // nothing changed

    second.edit(dayB, {}, {b1});
    EXPECT_TRUE(first.store.followFile(first.list));
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, b1}));
    EXPECT_FALSE(first.store.followFile(first.list));

    // The file replaced by an engine, with the other side's version set beside.
    WriteBytes(folder.path() / kSyncthingCopy, Text({a1, a3done}));
    WriteBytes(file, Text({a1, a3, c1}));
    EXPECT_TRUE(first.store.followFile(first.list));
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, a3done, c1}));

    // Gone for a moment: the list stays as it was.
    fs::remove(file);
    EXPECT_FALSE(first.store.followFile(first.list));
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, a3done, c1}));
}

// A copy that an engine puts beside a file it left unchanged is found at the
// next look (the folder changed), shown, written to the file under the lock
// and set aside, with no save by the user.
TEST_F(SyncFolderTest, CopyArrivingBesideAnUnchangedFileIsMergedAtTheNextLook) {
    WriteBytes(file, Text({a1, a3}));
    first.load();
    EXPECT_FALSE(first.store.followFile(first.list));

    WriteBytes(folder.path() / kSyncthingCopy, Text({a1, a3done, b1}));
    EXPECT_TRUE(first.store.followFile(first.list));
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, a3done, b1}));
    EXPECT_EQ(ReadBytes(file), Text({a1, a3done, b1}));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"calepin.dat", kMergedCopiesFolder}));
    EXPECT_FALSE(first.store.followFile(first.list));

    // Another copy's save in between is merged, not overwritten.
    second.load();
    WriteBytes(folder.path() / kSyncthingCopy, Text({c1}));
    second.edit(dayA, {a1, a3done}, {a1, a2, a3done});
    EXPECT_TRUE(first.store.followFile(first.list));
    EXPECT_EQ(ReadBytes(file), Text({a1, a2, a3done, b1, c1}));
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, a2, a3done, b1, c1}));
}

// While a day is open in the editor the copy shows for the other days, and the
// file and the copy wait for the editor's save.
TEST_F(SyncFolderTest, CopyArrivingDuringAnEditIsWrittenAtItsSave) {
    WriteBytes(file, Text({a1}));
    first.load();
    std::vector<std::string> taken = TakeDayRecords(first.list, dayA);
    first.store.beginDayEdit(dayA, taken);

    WriteBytes(folder.path() / kSyncthingCopy, Text({a1, a2, b1}));
    EXPECT_TRUE(first.store.followFile(first.list));
    EXPECT_EQ(first.lines(), std::vector<std::string>{b1});
    EXPECT_EQ(ReadBytes(file), Text({a1}));
    EXPECT_TRUE(fs::exists(folder.path() / kSyncthingCopy));

    AddAgendaLine(first.list, a1);
    AddAgendaLine(first.list, a3);
    first.store.saveDayEdit(first.list, dayA, taken);
    EXPECT_EQ(ReadBytes(file), Text({a1, a2, a3, b1}));
    EXPECT_FALSE(fs::exists(folder.path() / kSyncthingCopy));
}

// A file that cannot be written leaves the copy in place; the list shows its
// records all the same and the next save writes them.
TEST_F(SyncFolderTest, CopyArrivingWhenTheFileCannotBeWrittenWaitsForTheNextSave) {
    WriteBytes(file, Text({a1}));
    first.load();
    WriteBytes(folder.path() / kSyncthingCopy, Text({a1, b1}));
    {
        FileSizeLimit limit(10);
        EXPECT_TRUE(first.store.followFile(first.list));
    }
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, b1}));
    EXPECT_EQ(ReadBytes(file), Text({a1}));
    EXPECT_TRUE(fs::exists(folder.path() / kSyncthingCopy));
    first.edit(dayC, {}, {c1});
    EXPECT_EQ(ReadBytes(file), Text({a1, b1, c1}));
    EXPECT_FALSE(fs::exists(folder.path() / kSyncthingCopy));
}

// The day open in the editor stays out of a re-read and is merged at its save
// with what the other copy wrote to it meanwhile.
TEST_F(SyncFolderTest, DayOpenInTheEditorIsMergedAtItsSave) {
    WriteBytes(file, Text({a1, a3}));
    first.load();
    second.load();
    std::vector<std::string> taken = TakeDayRecords(first.list, dayA);
    first.store.beginDayEdit(dayA, taken);

    second.edit(dayA, {a1, a3}, {a2});
    second.edit(dayB, {}, {b1});
    EXPECT_TRUE(first.store.followFile(first.list));
    EXPECT_EQ(first.lines(), std::vector<std::string>{b1});

    // The editor acknowledges a3 and deletes a1.
    AddAgendaLine(first.list, a3done);
    first.store.saveDayEdit(first.list, dayA, taken);
    EXPECT_EQ(ReadBytes(file), Text({a2, a3done, b1}));
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a2, a3done, b1}));
}

// Edits whose save failed survive a re-read, and the next save writes them.
TEST_F(SyncFolderTest, UnsavedEditsSurviveAReRead) {
    WriteBytes(file, Text({a1}));
    first.load();
    second.load();
    {
        FileSizeLimit limit(10);
        EXPECT_NE(ErrorOf([&] { first.edit(dayA, {}, {a2}); }), "");
    }
    second.edit(dayB, {}, {b1});
    EXPECT_TRUE(first.store.followFile(first.list));
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a2, b1}));
    first.edit(dayC, {}, {c1});
    EXPECT_EQ(ReadBytes(file), Text({a2, b1, c1}));
}

// What travels with the folder: the data file and the set-aside copies only.
TEST_F(SyncFolderTest, NothingOfOursLiesBesideTheFile) {
    first.load();
    first.edit(dayA, {}, {a1});
    second.load();
    second.edit(dayB, {}, {b1});
    EXPECT_EQ(folder.names(), std::vector<std::string>{"calepin.dat"});
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The load's reading half on another thread, its list taken over afterwards:
// the store then follows the file and the copy beside it as after load().
TEST_F(SyncFolderTest, LoadReadOnAnotherThreadThenAdopted) {
    WriteBytes(file, Text({a1}));
    WriteBytes(folder.path() / kSyncthingCopy, Text({b1}));
    AgendaList read = first.list.emptyLike();
    std::optional<AgendaStore::LoadedState> loaded;
    std::thread([&] { loaded = first.store.readLoad(read); }).join();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(first.store.adoptLoad(std::move(*loaded)));
    first.list = std::move(read);
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, b1}));
    // The file and the folder as read: nothing to read again or merge.
    EXPECT_FALSE(first.store.followFile(first.list));

    second.load();
    second.edit(dayC, {}, {c1});
    EXPECT_TRUE(first.store.followFile(first.list));
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, b1, c1}));
}

}  // namespace
