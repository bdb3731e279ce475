// Two copies of the program saving the same file: neither undoes the other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SafetyFixture.h"
#include "core/AgendaError.h"
#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/AgendaStore.h"

namespace fs = std::filesystem;

namespace {

const TDateTime dayA = BuildDate(2003, 3, 15);
const TDateTime dayB = BuildDate(2003, 3, 16);
const TDateTime dayC = BuildDate(2003, 3, 17);

class AgendaSyncTest : public ::testing::Test {
  protected:
    TempFolder folder;
    fs::path file = folder.path() / "calepin.dat";
    // Windows-1252 text, as in the file.
    const std::string a1 = "03/03/15 10H  r\xE9union", a2 = "03/03/15 11H  caf\xE9",
                      a3 = "03/03/15 14H  dentiste", a3done = "03/03/15 14HV dentiste",
                      a4 = "03/03/15 16H  train", b1 = "03/03/16  9H  banque",
                      b2 = "03/03/16  9H  banque et poste", c1 = "03/03/17 12H  d\xE9jeuner";
    Copy first{file};
    Copy second{file};  // another copy of the program on the same file
};

TEST_F(AgendaSyncTest, OtherCopysChangesToOtherDaysAreKept) {
    WriteBytes(file, Text({a1, b1}));
    first.load();
    second.load();
    second.edit(dayB, {}, {b2});
    second.edit(dayC, {}, {c1});
    const AgendaList* address = &first.list;
    first.edit(dayA, {a1}, {a2});

    const std::vector<std::string> expected{a1, a2, b2, c1};
    EXPECT_EQ(ReadBytes(file), Text(expected));
    EXPECT_EQ(first.lines(), expected);
    EXPECT_EQ(&first.list, address);
}

TEST_F(AgendaSyncTest, SameDayKeepsWhatEachCopyChanged) {
    WriteBytes(file, Text({a1, a3}));
    first.load();
    second.load();
    second.edit(dayA, {a1}, {a3done, a4});  // acknowledges a3, adds a4
    first.edit(dayA, {a1, a3}, {a2});       // leaves a3 as it was, adds a2
    EXPECT_EQ(ReadBytes(file), Text({a1, a2, a3done, a4}));

    // Both change the same record: both versions stay, nothing is dropped.
    const std::string moved = a1 + " \xE0 10h30", cancelled = a1 +
                                                              " annul\xE9"
                                                              "e";
    second.edit(dayA, {a2, a3done, a4}, {moved});
    first.edit(dayA, {a2, a3done, a4}, {cancelled});
    EXPECT_EQ(ReadBytes(file), Text({moved, cancelled, a2, a3done, a4}));
}

TEST_F(AgendaSyncTest, FileUnreadableAtStartIsReadBeforeSaving) {
    WriteBytes(file, Text({a1, b1}));
    // No load: as after the error box at start, the list is empty.
    first.edit(dayA, {}, {a2});
    EXPECT_EQ(ReadBytes(file), Text({a1, a2, b1}));
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, a2, b1}));
}

TEST_F(AgendaSyncTest, FileStillUnreadableFailsAndKeepsTheEdits) {
    WriteBytes(file, Text({a1, b1}));
    // Root reads everything: the copy then runs as nobody, who may not.
    const bool asNobody = ::geteuid() == 0;
    ::chmod(file.c_str(), asNobody ? 0600 : 0);
    OpenToEveryone(folder.path());
    std::string message = ErrorOf(
        [&] {
            try {
                first.edit(dayA, {}, {a2});
            } catch (const AgendaError&) {
                if (first.lines() != std::vector<std::string>{a2}) throw AgendaError("edits lost");
                throw;
            }
        },
        asNobody);
    EXPECT_EQ(message, "Impossible d'ouvrir le fichier \"" + file.string() + "\". Accès refusé.");
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(ReadBytes(file), Text({a1, b1}));
}

// A folder that may not be searched hides whether the file is there: the
// load must say so rather than start with an empty list as if it were not.
TEST_F(AgendaSyncTest, FileInAFolderThatMayNotBeSearchedIsReported) {
    const fs::path closed = folder.path() / "ferme";
    fs::create_directory(closed);
    Copy copy(closed / "calepin.dat");
    WriteBytes(copy.file, Text({a1, b1}));
    // Root searches everything: the copy then runs as nobody, who may not.
    OpenToEveryone(folder.path());
    ::chmod(closed.c_str(), 0600);
    const std::string message = ErrorOf([&] { copy.load(); }, ::geteuid() == 0);
    ::chmod(closed.c_str(), 0700);
    EXPECT_EQ(message,
              "Impossible d'ouvrir le fichier \"" + copy.file.string() + "\". Accès refusé.");
    EXPECT_EQ(ReadBytes(copy.file), Text({a1, b1}));
}

// The new content cannot be written beside the file in a read-only folder:
// the save is refused naming the folder and its reason, and the file stays.
TEST_F(AgendaSyncTest, ReadOnlyFolderRefusesTheSave) {
    WriteBytes(file, Text({a1}));
    first.load();
    OpenToEveryone(folder.path());
    ::chmod(file.c_str(), 0644);
    std::string message;
    {
        WriteProtection protection(folder.path());
        message = ErrorOf([&] { first.edit(dayA, {a1}, {a2}); }, protection.asNobody());
    }
    EXPECT_EQ(message, "Impossible d'enregistrer le fichier \"" + file.string() +
                           "\". Le dossier \"" + folder.path().string() +
                           "\" n'accepte pas l'écriture. Accès refusé.");
    EXPECT_EQ(ReadBytes(file), Text({a1}));
}

// A failed save keeps the edits in memory; the next save, merged with what
// another copy wrote meanwhile, still writes them.
TEST_F(AgendaSyncTest, EditsOfAFailedSaveReachTheNextOne) {
    WriteBytes(file, Text({a1, c1}));
    first.load();
    second.load();
    second.edit(dayC, {}, {"03/03/17 12H  d\xE9jeuner chez Paul"});
    const std::string written = ReadBytes(file);
    {
        FileSizeLimit limit(10);
        EXPECT_EQ(ErrorOf([&] { first.edit(dayA, {a1}, {a2}); }), CutShortMessage(file));
    }
    EXPECT_EQ(ReadBytes(file), written);
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, a2, c1}));  // edited, not merged

    first.edit(dayB, {}, {b1});
    EXPECT_EQ(ReadBytes(file), Text({a1, a2, b1, "03/03/17 12H  d\xE9jeuner chez Paul"}));
}

// The tick's second try of a failed save merges as a save does, and only a
// write that gets through says the edits are on disk.
TEST_F(AgendaSyncTest, FailedSaveTriedAgainMergesAndClearsOnlyOnceWritten) {
    WriteBytes(file, Text({a1, c1}));
    first.load();
    second.load();
    {
        FileSizeLimit limit(10);
        EXPECT_NE(ErrorOf([&] { first.edit(dayA, {a1}, {a2}); }), "");
        EXPECT_TRUE(first.store.hasUnsavedEdits());
        EXPECT_NE(ErrorOf([&] { first.store.retryFailedSave(first.list); }), "");
        EXPECT_TRUE(first.store.hasUnsavedEdits());
    }
    second.edit(dayB, {}, {b1});
    first.store.retryFailedSave(first.list);
    EXPECT_FALSE(first.store.hasUnsavedEdits());
    EXPECT_EQ(ReadBytes(file), Text({a1, a2, b1, c1}));
    EXPECT_EQ(first.lines(), (std::vector<std::string>{a1, a2, b1, c1}));
}

TEST_F(AgendaSyncTest, FileRemovedMeanwhileIsWrittenWhole) {
    WriteBytes(file, Text({a1, b1}));
    first.load();
    fs::remove(file);
    first.edit(dayC, {}, {c1});
    EXPECT_EQ(ReadBytes(file), Text({a1, b1, c1}));
}

// Two processes save at once, each its own day and then the same day; the
// lock makes each read-merge-write whole, so no line is lost.
TEST_F(AgendaSyncTest, TwoProcessesSavingAtOnceLoseNothing) {
    WriteBytes(file, "");
    constexpr int rounds = 20;
    auto run = [&](Copy& copy, int who) {
        copy.load();
        for (int i = 0; i < rounds; ++i) {
            const TDateTime own = who == 0 ? dayA : dayB;
            char line[64];
            std::snprintf(line, sizeof line, "%s %2dH  copie %d tour %d", DayKey(own).c_str(),
                          7 + i % 18, who, i);
            std::vector<std::string> keep = copy.list.linesOfDay(DayKey(own));
            copy.edit(own, keep, {line});
            std::snprintf(line, sizeof line, "03/03/17 %2dH  copie %d tour %d", 7 + i % 18, who, i);
            copy.edit(dayC, copy.list.linesOfDay("03/03/17"), {line});
        }
    };
    pid_t children[2];
    for (int who = 0; who < 2; ++who) {
        children[who] = ::fork();
        if (children[who] == 0) {
            try {
                run(who == 0 ? first : second, who);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    AgendaList result("fr");
    LoadAgendaFile(result, file);
    EXPECT_EQ(result.size(), 4u * rounds);
}

}  // namespace

// A line that cannot be read (it holds a NUL) hides nothing after it and is
// written back at every save: through a day edit, after another copy's save
// was read again, and when the file was followed.
TEST(UnreadableLines, StayInTheFileThroughEverySave) {
    using namespace std::string_literals;
    TempFolder folder;
    const fs::path file = folder.path() / "calepin.dat";
    const std::string first = "26/12/21  9H  Premier", third = "26/12/23 11H  Troisi\xE8me",
                      fourth = "26/12/24 12H  Quatri\xE8me", bad = "\x01\x02\0binaire\xFF"s,
                      badOfTheDay = "26/12/21 10H  a\0b"s;
    WriteBytes(file, first + "\r\n" + bad + "\r\n" + third + "\r\n" + badOfTheDay + "\n" + fourth +
                         "\r\n");
    Copy one(file), other(file);
    one.load();
    EXPECT_EQ(one.lines(), (std::vector<std::string>{first, third, fourth}));
    EXPECT_EQ(one.store.unreadableLines(), 2u);

    // The day edited without a change: the file loses nothing.
    one.edit(BuildDate(2026, 12, 21), {first}, {});
    EXPECT_EQ(ReadBytes(file), Text({first, third, fourth, bad, badOfTheDay}));

    // Another copy saves; this one reads the file again at its next save.
    other.load();
    const std::string added = "26/12/22  8H  autre";
    other.edit(BuildDate(2026, 12, 22), {}, {added});
    one.edit(BuildDate(2026, 12, 24), {}, {});
    EXPECT_EQ(ReadBytes(file), Text({first, added, third, bad, badOfTheDay}));

    // A new unreadable line written by someone else is followed, then kept.
    const std::string later = "z\0"s;
    WriteBytes(file, Text({first, added, third}) + later + "\r\n");
    EXPECT_TRUE(one.store.followFile(one.list));
    EXPECT_EQ(one.store.unreadableLines(), 1u);
    one.edit(BuildDate(2026, 12, 23), {third}, {});
    EXPECT_EQ(ReadBytes(file), Text({first, added, third, later}));
}
