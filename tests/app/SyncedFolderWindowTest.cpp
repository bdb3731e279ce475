// The main window on a data file that a sync engine keeps in step with
// another machine: a starting and a running window merge the engine's
// conflict copy into the next save and set it aside; the tick shows what the
// other machine wrote.
#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AgendaLines.h"
#include "Alarm.h"
#include "ConflictCopies.h"
#include "EditorDriver.h"
#include "MainWindowFixture.h"
#include "TFormJour.h"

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
    fs::path Beside(const std::string& name) const { return AgendaPath().parent_path() / name; }
    static void Write(const fs::path& file, const Lines& lines) {
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : lines) out << line << "\r\n";
    }
    // As an engine does: a new file renamed over the old one.
    void ReplaceAgenda(const Lines& lines) const {
        const fs::path incoming = Beside(".syncthing.calepin.dat.tmp");
        Write(incoming, lines);
        fs::rename(incoming, AgendaPath());
    }
    // The day command on 15 December, adding 10H "réunion".
    void AddMeeting(const std::function<void(TFormJour&)>& meanwhile = {}) {
        ClickDay(12, 15);
        ASSERT_TRUE(UseEditor([&](TFormJour& editor) {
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
    WriteAgenda({kEve});
    Write(Beside(kCopy), {kEve, kHere});
    OpenShown();
    EXPECT_EQ(SortedListLines(), (Lines{kEve, kHere}));
    EXPECT_TRUE(fs::exists(Beside(kCopy)));  // nothing set aside before a save
    AddMeeting();
    EXPECT_EQ(AgendaFileLines(), Sorted({kEve, kMine, kHere}));
    ExpectCopySetAside({kEve, kHere});
}

TEST_F(SyncedFolder, RunningWindowFollowsTheFileAndMergesTheCopy) {
    WriteAgenda({kEve});
    TForm1& form = OpenShown();
    form.TimerAlarmeTimer(&form);
    EXPECT_FALSE(AlarmPending);
    // The other machine's version arrives; this one's is set beside it.
    Write(Beside(kCopy), {kEve, kHere});
    ReplaceAgenda({kEve, kThere});
    form.TimerAlarmeTimer(&form);
    EXPECT_EQ(SortedListLines(), Sorted({kEve, kThere, kHere}));
    EXPECT_TRUE(AlarmPending);  // the other machine's record of today

    AddMeeting();
    EXPECT_EQ(AgendaFileLines(), Sorted({kEve, kMine, kThere, kHere}));
    ExpectCopySetAside({kEve, kHere});
}

// What the other machine wrote to the day open in the editor is merged at its save.
TEST_F(SyncedFolder, DayOpenInTheEditorIsMergedAtItsSave) {
    const std::string early = "26/12/15  9H  t\xF4t";
    WriteAgenda({early});
    TForm1& form = OpenShown();
    AddMeeting([&](TFormJour&) {
        ReplaceAgenda({early, kThere, kHere});
        form.TimerAlarmeTimer(&form);
        EXPECT_EQ(SortedListLines(), Lines{kHere});  // the open day stays with the editor
    });
    EXPECT_EQ(AgendaFileLines(), Sorted({early, kMine, kThere, kHere}));
    EXPECT_EQ(SortedListLines(), Sorted({early, kMine, kThere, kHere}));
}

}  // namespace
