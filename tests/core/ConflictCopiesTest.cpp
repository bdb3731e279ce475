// Which files are a sync engine's conflict copies of the data file, and how
// their records join the list.
#include <gtest/gtest.h>

#include "core/ConflictCopies.h"
#include "tests/support/TestLists.h"
#include "tests/support/TurkishCtype.h"

namespace {

struct NameCase {
    const char* name;
    bool copy;
};

// A copy keeps the data file's stem in front and its extension at the end, in any case, with a
// conflict marker between them. "calepinette" fails because the stem runs on, "calepin
// (copie).dat" because it has no marker.
TEST(ConflictCopies, NamesOfTheEnginesCopiesAndNoOther) {
    const std::filesystem::path data = "/agenda/calepin.dat";
    const NameCase cases[] = {
        {"calepin.sync-conflict-20240105-101500-ABCDEFG.dat", true},
        {"calepin (conflicted copy 2024-01-05 101500).dat", true},
        {"calepin (Jean's conflicted copy 2024-01-05).dat", true},
        {"Calepin (copie en conflit de Jean 2024-01-05).DAT", true},
        {"CALEPIN.SYNC-CONFLICT-20240105-101500-X.dat", true},
        {"calepin.dat", false},
        {"Calepin.DAT", false},
        {"calepin.sync-conflict-20240105-101500-X.txt", false},
        {"calepin.dat.sync-conflict-20240105-101500-X", false},
        {"calepinette.sync-conflict-20240105-101500-X.dat", false},
        {"autre.sync-conflict-20240105-101500-X.dat", false},
        {"conflict calepin.dat", false},
        {"calepin (copie).dat", false},
        {"~calepin.dat.123-abc.tmp", false},
    };
    for (const NameCase& c : cases) EXPECT_EQ(IsConflictCopyName(data, c.name), c.copy) << c.name;
    // The program takes the user's locale, and a Turkish one does not lower
    // 'I': "CALEPIN" is still the same name.
    const TurkishCtype turkish;
    // Without the Turkish rules in force the second pass would merely repeat the first, so the
    // test stops here.
    ASSERT_TRUE(turkish.active());
    for (const NameCase& c : cases) EXPECT_EQ(IsConflictCopyName(data, c.name), c.copy) << c.name;
}

TEST(ConflictCopies, RecordsOfACopyOrNothingWhenItIsNoAgenda) {
    // Both line endings split lines, and the last line needs none. The blank line and "notes" are
    // left out.
    EXPECT_EQ(ConflictCopyRecords("03/03/15 10H  a\r\n\r\nnotes\n03/03/16  9HV b"),
              (std::vector<std::string>{"03/03/15 10H  a", "03/03/16  9HV b"}));
    // The length of 20 carries the bytes from the NUL on; a plain literal would end before them.
    // One well-formed record does not save text holding such bytes.
    EXPECT_FALSE(ConflictCopyRecords(std::string("03/03/15 10H  a\r\n\0\x01\x02", 20)));
    EXPECT_FALSE(ConflictCopyRecords("pas un agenda\r\n"));
    EXPECT_FALSE(ConflictCopyRecords(""));
}

struct MergeCase {
    const char* what;
    std::vector<std::string> list, copy, merged;
};

// Two records are the same when day, hour and text agree, ignoring case and the flag. The list's
// spelling stays, but an acknowledged copy replaces an open record.
TEST(ConflictCopies, MergeIsByRecordAndAcknowledgedWins) {
    // The two differ only in character 13, the flag.
    const std::string a = "03/03/15 10H  r\xE9union", aDone = "03/03/15 10HV r\xE9union";
    // Literals are split before "e" because \xE9e would read the letter as another hex digit.
    const MergeCase cases[] = {
        {"other day", {a}, {"03/03/16  9H  banque"}, {a, "03/03/16  9H  banque"}},
        {"same day, other hour", {a}, {"03/03/15 11H  caf\xE9"}, {a, "03/03/15 11H  caf\xE9"}},
        {"same hour, other text",
         {a},
         {"03/03/15 10H  r\xE9union annul\xE9"
          "e"},
         {a,
          "03/03/15 10H  r\xE9union annul\xE9"
          "e"}},
        {"acknowledged in the list only", {aDone}, {a}, {aDone}},
        {"acknowledged in the copy only", {a}, {aDone}, {aDone}},
        {"both acknowledged", {aDone}, {aDone}, {aDone}},
        {"same record in another case", {a}, {"03/03/15 10H  R\xC9UNION"}, {a}},
    };
    for (const MergeCase& c : cases) {
        AgendaList lines = ListOf(c.list);
        MergeRecords(lines, c.copy);
        // Comparing whole lists also catches a wrong order or a record left twice.
        EXPECT_EQ(ListLines(lines), c.merged) << c.what;
    }
}

}  // namespace
