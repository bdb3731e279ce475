// The main window on a data file that a sync engine keeps in step with
// another machine: a starting and a running window merge the engine's
// conflict copy into the next save and set it aside; the tick shows what the
// other machine wrote.
#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "core/ConflictCopies.h"
#include "tests/editor/EditorDriver.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/TFormJour.h"

namespace fs = std::filesystem;

namespace {

const std::string kCopy = "calepin.sync-conflict-20261215-093000-ABCDEFG.dat";
const std::string kEve = "26/12/14 15H  la veille", kHere = "26/12/16  9H  ici",
                  kThere = "26/12/15 11H  l\xE0-bas", kMine = "26/12/15 10H  r\xE9union";

// Today is Tuesday 15 December 2026, 10:00.
class SyncedFolder : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        clock.set(2026, 12, 15, 10);
    }
    fs::path Beside(const std::string& name) const { return agendaPath().parent_path() / name; }
    static void Write(const fs::path& file, const Lines& lines) {
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : lines) out << line << "\r\n";
    }
    // As an engine does: a new file renamed over the old one.
    void ReplaceAgenda(const Lines& lines) const {
        const fs::path incoming = Beside(".syncthing.calepin.dat.tmp");
        Write(incoming, lines);
        fs::rename(incoming, agendaPath());
    }
    // The day command on 15 December, adding 10H "réunion".
    void AddMeeting(const std::function<void(TFormJour&)>& meanwhile = {}) {
        clickDay(12, 15);
        ASSERT_TRUE(useEditor([&](TFormJour& editor) {
            if (meanwhile) meanwhile(editor);
            ReplaceAction(editor, 4, QStringLiteral("r\u00e9union"));
        }));
    }
    void ExpectCopySetAside(const Lines& copy) const {
        EXPECT_FALSE(fs::exists(Beside(kCopy)));
        std::ifstream in(Beside(kMergedCopiesFolder) / kCopy, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {}), expected;
        for (const std::string& line : copy) expected += line + "\r\n";
        EXPECT_EQ(text, expected);
    }
};

TEST_F(SyncedFolder, StartingWindowMergesACopyIntoItsFirstSave) {
    writeAgenda({kEve});
    Write(Beside(kCopy), {kEve, kHere});
    openShown();
    EXPECT_EQ(sortedListLines(), (Lines{kEve, kHere}));
    EXPECT_TRUE(fs::exists(Beside(kCopy)));  // nothing set aside before a save
    AddMeeting();
    EXPECT_EQ(agendaFileLines(), Sorted({kEve, kMine, kHere}));
    ExpectCopySetAside({kEve, kHere});
}

TEST_F(SyncedFolder, RunningWindowFollowsTheFileAndMergesTheCopy) {
    writeAgenda({kEve});
    TForm1& form = openShown();
    form.TimerAlarmeTimer(&form);
    EXPECT_FALSE(alarmPending());
    // The other machine's version arrives; this one's is set beside it.
    Write(Beside(kCopy), {kEve, kHere});
    ReplaceAgenda({kEve, kThere});
    form.TimerAlarmeTimer(&form);
    EXPECT_EQ(sortedListLines(), Sorted({kEve, kThere, kHere}));
    EXPECT_TRUE(alarmPending());  // the other machine's record of today

    AddMeeting();
    EXPECT_EQ(agendaFileLines(), Sorted({kEve, kMine, kThere, kHere}));
    ExpectCopySetAside({kEve, kHere});
}

// The other machine's version set beside a file the engine left as it was:
// one tick shows it, writes it to the file and sets the copy aside.
TEST_F(SyncedFolder, CopyArrivingBesideAnUnchangedFileIsMergedWithinOneTick) {
    writeAgenda({kEve});
    TForm1& form = openShown();
    form.TimerAlarmeTimer(&form);
    EXPECT_FALSE(alarmPending());
    Write(Beside(kCopy), {kEve, kThere});
    form.TimerAlarmeTimer(&form);
    EXPECT_EQ(sortedListLines(), Sorted({kEve, kThere}));
    EXPECT_TRUE(alarmPending());  // the other machine's record of today
    EXPECT_EQ(agendaFileLines(), Sorted({kEve, kThere}));
    ExpectCopySetAside({kEve, kThere});
}

// What the other machine wrote to the day open in the editor is merged at its save.
TEST_F(SyncedFolder, DayOpenInTheEditorIsMergedAtItsSave) {
    const std::string early = "26/12/15  9H  t\xF4t";
    writeAgenda({early});
    TForm1& form = openShown();
    AddMeeting([&](TFormJour&) {
        ReplaceAgenda({early, kThere, kHere});
        form.TimerAlarmeTimer(&form);
        EXPECT_EQ(sortedListLines(), Lines{kHere});  // the open day stays with the editor
    });
    EXPECT_EQ(agendaFileLines(), Sorted({early, kMine, kThere, kHere}));
    EXPECT_EQ(sortedListLines(), Sorted({early, kMine, kThere, kHere}));
}

}  // namespace
