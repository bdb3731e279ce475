// The two-way step between records and sync folder, on records, an index and
// folder items held in memory: each case syncs once to a settled state, then
// changes one side or both and looks at what the next step does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "interchange/LocalZone.h"
#include "remote/Reconcile.h"

namespace {

// Built on first use and shared by the cases. In December this zone is UTC+1, which the expected
// UTC times below rest on.
const LocalZone& Paris() {
    static const LocalZone zone("Europe/Paris");
    return zone;
}

// An event as a phone would write it: its own UID, a time with a zone.
std::string PhoneEvent(const std::string& uid, const std::string& start, const std::string& summary,
                       const std::string& extra = "",
                       const std::string& modified = "20261215T090000Z") {
    // The one stamp goes into both DTSTAMP and LAST-MODIFIED, so a case dates the server's change
    // through it alone. The extra lines go in just before END:VEVENT and must bring their own line
    // ends.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:" + modified + "\r\nLAST-MODIFIED:" + modified +
           "\r\nDTSTART;TZID=Europe/Paris:" + start + "\r\nDURATION:PT1H\r\nSUMMARY:" + summary +
           "\r\n" + extra + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Both sides of the sync as plain values. A case edits records or folder directly, and step()
// applies the plan to them, so the next step starts from what the last one left.
struct World {
    std::vector<std::string> records;
    std::vector<SyncEntry> index;
    std::map<std::string, std::string> folder;  // file -> item text
    std::int64_t localChanged = 0;
    std::int64_t now = 1797325200;  // 2026-12-15 08:00 UTC

    ReconcilePlan step() {
        // Items are parsed again from their text on each step, so what an earlier step wrote must
        // survive being read back.
        std::vector<FolderItem> items;
        for (const auto& [file, text] : folder) items.push_back({file, ReadItem(text, Paris())});
        ReconcileInput input{&records, &index, &items, &Paris(), 2026, now, localChanged, true};
        ReconcilePlan plan = Reconcile(input);
        for (const auto& [file, text] : plan.writes) folder[file] = text;
        for (const std::string& file : plan.removes) folder.erase(file);
        // Each entry takes out one equal line, so it must match a line in the records byte for
        // byte. Removals come before additions: a changed record is its old line out and its new
        // one in.
        for (const std::string& line : plan.recordsRemoved) {
            records.erase(std::find(records.begin(), records.end(), line));
        }
        for (const std::string& line : plan.recordsAdded) records.push_back(line);
        // The plan's index replaces the old one whole, so an entry the plan does not carry over is
        // forgotten.
        index = plan.index;
        return plan;
    }
    // Steps until nothing more happens; the last step must be quiet.
    void settle() {
        // At least one step runs, and at most three. A failure here is recorded but leaves only
        // settle(); the case itself goes on.
        for (int i = 0; i < 3; ++i) {
            const ReconcilePlan plan = step();
            if (!plan.changesFolder() && !plan.changesRecords()) return;
        }
        FAIL() << "the sync does not settle";
    }
    // The first match in file name order, or an empty string when no item holds the text.
    std::string itemOf(const std::string& uidPart) const {
        for (const auto& [file, text] : folder) {
            if (text.find(uidPart) != std::string::npos) return text;
        }
        return {};
    }
    // Added records land at the end, so cases compare a sorted copy. The order is by bytes:
    // "(conflit)" comes before a text starting with a letter at the same day and hour.
    std::vector<std::string> sorted() const {
        std::vector<std::string> lines = records;
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST(ReconcileTest, RecordsGoOutAndReadBackTheSame) {
    World world;
    // Records hold one byte per accented letter (\xE9), items hold UTF-8. The last line has no
    // valid date, so four records give three writes and the fourth is neither sent nor removed.
    world.records = {"26/12/15 14HV Dentiste", "26/12/15 24H  R\xE9veillon",
                     "26/12/16 09H  9h30 Caf\xE9, \xE9t\xE9;", "xx/12/16 09H  pas une date"};
    const ReconcilePlan first = world.step();
    EXPECT_EQ(first.writes.size(), 3u);
    EXPECT_FALSE(first.changesRecords());
    // Named from the record key; the minutes go into the start.
    ASSERT_TRUE(world.folder.contains("261215-14.ics"));
    // 14H in Paris is 13:00 UTC. In the next item the key hour 09 names the file, while the 9h30
    // that opens the text gives the start, 08:30 UTC, and is dropped from the summary.
    EXPECT_NE(world.folder["261215-14.ics"].find("DTSTART:20261215T130000Z"), std::string::npos);
    EXPECT_NE(world.folder["261216-09.ics"].find("DTSTART:20261216T083000Z"), std::string::npos);
    EXPECT_NE(world.folder["261216-09.ics"].find("SUMMARY:Café\\, été\\;"), std::string::npos);
    EXPECT_EQ(world.folder["261216-09.ics"].find("9h30"), std::string::npos);
    // Midnight ending the day is the next day's 00:00.
    EXPECT_NE(world.folder["261215-24.ics"].find("DTSTART:20261215T230000Z"), std::string::npos);
    // Nothing changed in between, so reading our own items back must show no difference from the
    // records.
    const ReconcilePlan second = world.step();
    EXPECT_FALSE(second.changesFolder());
    EXPECT_FALSE(second.changesRecords());
}

TEST(ReconcileTest, AChangeHereKeepsTheUidAndTheDoneFlagStaysHere) {
    World world;
    world.records = {"26/12/15 14H  Dentiste"};
    world.settle();
    const std::string uid = world.index.at(0).uid;
    world.records = {"26/12/15 14HV Dentiste"};
    // Only the flag after the hour differs from the settled record. Were it compared, ticking a
    // record would rewrite its item.
    EXPECT_FALSE(world.step().changesFolder()) << "the done flag is not sent";
    world.records = {"26/12/15 14HV Dentiste (annulé)"};
    const ReconcilePlan plan = world.step();
    // The text did change this time: one write, to the same file and under the same UID, so the
    // server sees an update and not a second event.
    ASSERT_EQ(plan.writes.size(), 1u);
    EXPECT_EQ(plan.writes[0].first, "261215-14.ics");
    EXPECT_NE(plan.writes[0].second.find("UID:" + uid), std::string::npos);
    // Moved: a delete and a create.
    world.records = {"26/12/17 10HV Dentiste (annulé)"};
    const ReconcilePlan moved = world.step();
    // The file name follows the day and hour, so 15 December 14H to 17 December 10H takes one file
    // away and makes another.
    EXPECT_EQ(moved.removes, std::vector<std::string>{"261215-14.ics"});
    ASSERT_EQ(moved.writes.size(), 1u);
    EXPECT_EQ(moved.writes[0].first, "261217-10.ics");
}

TEST(ReconcileTest, ChangesThereComeInWithTheDoneFlagKept) {
    World world;
    world.records = {"26/12/15 14HV Dentiste", "26/12/16 10H  Garage"};
    world.settle();
    // The text and the hour change on the server; the other record is deleted.
    std::string& item = world.folder["261215-14.ics"];
    // What stands before DTSTART is kept, the UID with it, so this is still the same event. 15:00
    // UTC makes it 16H in Paris.
    item = item.substr(0, item.find("DTSTART")) +
           "DTSTART:20261215T150000Z\r\nDURATION:PT1H\r\nSUMMARY:Dentiste Dr Roux\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    world.folder.erase("261216-09.ics");
    world.folder.erase("261216-10.ics");
    const ReconcilePlan plan = world.step();
    EXPECT_FALSE(plan.changesFolder());
    // The record moves from 14H to 16H and takes the new text, and its V stays, since the item
    // cannot carry it. Garage goes because its item did.
    EXPECT_EQ(world.sorted(), std::vector<std::string>{"26/12/15 16HV Dentiste Dr Roux"});
    world.settle();
    EXPECT_EQ(world.index.size(), 1u);
}

TEST(ReconcileTest, EventsBornThereComeInWhenTheyFitARecord) {
    World world;
    world.records = {"26/12/15 14H  Dentiste"};
    world.settle();
    world.folder["a.ics"] =
        PhoneEvent("a", "20261218T093000", "Coiffeur", "LOCATION:Rue Haute\r\n");
    // 14H on the 15th is already held by Dentiste, so this event finds no free hour.
    world.folder["b.ics"] = PhoneEvent("b", "20261215T140000", "Même heure");
    world.folder["c.ics"] = PhoneEvent("c", "20261219T100000", "Réunion", "RRULE:FREQ=WEEKLY\r\n");
    std::string allDay = PhoneEvent("d", "20261220T100000", "Congés");
    // 41 is the length of the whole start line without its line end; the event becomes one with a
    // date and no hour.
    allDay.replace(allDay.find("DTSTART;TZID=Europe/Paris:20261220T100000"), 41,
                   "DTSTART;VALUE=DATE:20261220");
    world.folder["d.ics"] = allDay;
    std::string longer = PhoneEvent("e", "20261221T100000", "Séminaire");
    // Same event but three hours long instead of one.
    longer.replace(longer.find("PT1H"), 4, "PT3H");
    world.folder["e.ics"] = longer;
    world.folder["f.ics"] = "not a calendar";
    world.step();
    // Of the six files only a.ics becomes a record: 9:30 goes to the 9H key with 9h30 opening the
    // text, and the location follows in brackets.
    EXPECT_EQ(world.sorted(),
              (std::vector<std::string>{"26/12/15 14H  Dentiste",
                                        "26/12/18  9H  9h30 Coiffeur (Rue Haute)"}));
    world.settle();
    // Six files from there and the one of our own record, none removed or added.
    EXPECT_EQ(world.folder.size(), 7u) << "nothing is written back for what did not fit";
}

TEST(ReconcileTest, AConflictKeepsBothTheNewerWins) {
    struct Case {
        const char* name;
        std::int64_t localChanged;
        std::vector<std::string> expected;
        const char* serverSays;
    };
    // The server's change is stamped 06:00 UTC, 1797314400 in seconds. The two localChanged values
    // lie on either side of it, so the same edits give opposite winners.
    const Case cases[] = {
        {"server newer",
         1797310800 /* 04:00 UTC */,
         {"26/12/15 14H  (conflit) Dentiste ici", "26/12/15 14H  Dentiste l\xE0-bas"},
         "Dentiste là-bas"},
        {"here newer",
         1797332400 /* 10:00 UTC */,
         {"26/12/15 14H  (conflit) Dentiste l\xE0-bas", "26/12/15 14H  Dentiste ici"},
         "Dentiste ici"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.records = {"26/12/15 14H  Dentiste"};
        world.settle();
        const std::string uid = world.index.at(0).uid;
        world.records = {"26/12/15 14H  Dentiste ici"};
        // Same file and same UID with another text, while the record has changed too: neither side
        // matches the index any more.
        world.folder["261215-14.ics"] =
            PhoneEvent(uid, "20261215T140000", "Dentiste là-bas", "", "20261215T060000Z");
        world.localChanged = c.localChanged;
        const ReconcilePlan plan = world.step();
        EXPECT_EQ(plan.conflicts, 1u);
        // The loser is not dropped: it becomes a second record at the same hour, its text marked
        // "(conflit)".
        EXPECT_EQ(world.sorted(), c.expected);
        world.settle();
        // Both records are on both sides, the winner under the old UID.
        EXPECT_EQ(world.folder.size(), 2u);
        EXPECT_NE(world.itemOf(uid).find(c.serverSays), std::string::npos);
        EXPECT_NE(world.itemOf("(conflit)"), "");
    }
}

TEST(ReconcileTest, AServerChangeTheSyncPutOverOursIsAConflict) {
    World world;
    world.records = {"26/12/15 14H  Dentiste"};
    world.settle();
    const std::string uid = world.index.at(0).uid;
    world.records = {"26/12/15 14H  Dentiste ici"};
    // This sends our change, so record, index and item agree again. The next step cannot tell from
    // the record alone that something was changed here.
    world.step();
    // The sync found the item changed on both sides and took the server's.
    world.folder["261215-14.ics"] =
        PhoneEvent(uid, "20261215T140000", "Dentiste là-bas", "", "20261215T060000Z");
    world.localChanged = 1797332400;
    const ReconcilePlan plan = world.step();
    // The item differs from what was sent but is dated 1797314400, before localChanged. Taking it
    // as a plain change would lose our text, so it counts as a conflict and ours wins.
    EXPECT_EQ(plan.conflicts, 1u);
    EXPECT_EQ(world.sorted(),
              (std::vector<std::string>{"26/12/15 14H  (conflit) Dentiste l\xE0-bas",
                                        "26/12/15 14H  Dentiste ici"}));
}

TEST(ReconcileTest, DeletedOnOneSideChangedOnTheOtherKeepsTheChange) {
    World world;
    world.records = {"26/12/15 14H  Dentiste", "26/12/16 10H  Garage"};
    world.settle();
    // Read before the next step replaces the index. Entries stand in the order of the records
    // here: Dentiste at 0, Garage at 1.
    const std::string garage = world.index.at(1).uid;
    // Here: the dentist deleted, the garage changed. There: the reverse.
    world.records = {"26/12/16 10H  Garage \xE0 10h"};
    world.folder["261215-14.ics"] =
        PhoneEvent(world.index.at(0).uid, "20261215T140000", "Dentiste!");
    world.folder.erase("261216-10.ics");
    world.step();
    world.settle();
    EXPECT_EQ(world.sorted(), (std::vector<std::string>{"26/12/15 14H  Dentiste!",
                                                        "26/12/16 10H  Garage \xE0 10h"}));
    // The deleted item is written again under its old UID, with the text changed here.
    EXPECT_NE(world.itemOf(garage).find("Garage à 10h"), std::string::npos);
}

TEST(ReconcileTest, AnEmptiedFolderDeletesNothing) {
    World world;
    world.records = {"26/12/15 14H  Dentiste"};
    world.settle();
    world.folder.clear();
    const ReconcilePlan plan = world.step();
    // No items at all while the index still has entries is not read as deletions. The index is
    // kept as well, so the pairing survives once the items are back.
    EXPECT_TRUE(plan.refusedEmptyFolder);
    EXPECT_FALSE(plan.changesRecords());
    EXPECT_EQ(world.records.size(), 1u);
    EXPECT_EQ(world.index.size(), 1u);
}

TEST(ReconcileTest, AnUnreadableItemIsLeftAlone) {
    World world;
    world.records = {"26/12/15 14H  Dentiste", "26/12/16 10H  Garage"};
    world.settle();
    world.folder["261215-14.ics"] = "BEGIN:VCALENDAR\r\nBEGIN:VEV";  // cut by a killed write
    world.step();
    // The file is there but cannot be parsed. That must not pass for a deletion, so both the
    // record and its index entry stay.
    EXPECT_EQ(world.records.size(), 2u);
    EXPECT_EQ(world.index.size(), 2u);
}

TEST(ReconcileTest, TheSameRecordsOnBothSidesMakeNoDuplicates) {
    // Another machine shares the data file and syncs to the same server: its
    // index is empty, the folder holds what the first machine sent.
    World first;
    first.records = {"26/12/15 14H  Dentiste", "26/12/16 10H  Garage"};
    first.settle();
    World second;
    second.records = first.records;
    // Other file names than the first machine's, so items cannot be matched to records by name.
    for (const auto& [file, text] : first.folder) second.folder["server-" + file] = text;
    const ReconcilePlan plan = second.step();
    EXPECT_FALSE(plan.changesFolder());
    EXPECT_FALSE(plan.changesRecords());
    // Both pairs are entered in the index without a write on either side.
    EXPECT_EQ(second.index.size(), 2u);
}

}  // namespace
