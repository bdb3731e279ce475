// Any bytes load, answer the day queries, and come back unchanged from a save.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <unordered_set>

#include "SafetyFixture.h"
#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/AgendaStore.h"

namespace fs = std::filesystem;

namespace {

// Built only by the test that uses it: each test runs in its own process.
struct Sample {
    const char* name;
    std::function<std::string()> bytes;
};

// Names the case in the test listing instead of dumping the object's bytes.
void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.name; }

// The fixed seed gives the same bytes on every run, so a failing case can be repeated.
std::string RandomBytes(std::size_t size, unsigned seed, bool withNul = false) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Without NUL the remainder runs from 0 to 254 and the added 1 shifts it to 1 to 255: a draw
    // of 255 gives 1, a draw of 254 gives 255.
    for (char& c : bytes) c = static_cast<char>(withNul ? random() % 256 : random() % 255 + 1);
    return bytes;
}

// Days stop at 28 so that each date exists in every month, hours run from 7 to 24, and about one
// record in three carries the V mark.
std::string ManyLines(int count) {
    std::mt19937 random(7);
    auto next = [&] { return static_cast<unsigned>(random()); };
    std::string text;
    char line[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%02u/%02u/%02u %2uH%c Rendez-vous n°%u\r\n", next() % 100,
                      next() % 12 + 1, next() % 28 + 1, next() % 18 + 7, next() % 3 ? ' ' : 'V',
                      next());
        text += line;
    }
    return text;
}

// Called while the tests are being registered, so each entry holds a function rather than its
// bytes: the 30 MB line is made only when a test calls it.
std::vector<Sample> Samples() {
    return {
        {"binary", [] { return RandomBytes(200'000, 1); }},
        {"undefined Windows-1252 bytes",
         [] {
             return std::string(
                 "\x81\x8D/\x8F\x90/\x9D\r\n03/03/15 10H  "
                 "caf\x81\x8D\x8F\x90\x9D\r\n03\x81/15\x9D\r\n");
         }},
        {"lone CR, LF CR, blank and short lines",
         [] {
             return std::string(
                 "03/03/15 10H  a\r03/03/15 11H  b\n\r\r\n   \r\n03/03/15\r\n03/03/15 9\rx");
         }},
        {"a NUL inside a record",
         [] {
             // The length 29 covers the whole literal: 15 characters, CR LF, then 12. The NUL is
             // appended on its own because "\0" written before "03" would be read as the single
             // octal escape \003.
             return std::string("03/03/15 10H  a\r\n03/03/15 11H", 29) + std::string(1, '\0') +
                    "03/03/15 12H  apr\xE8s\r\n03/03/16  9H  b\r\n";
         }},
        {"binary with NUL bytes among records",
         [] { return ManyLines(50) + RandomBytes(20'000, 2, true) + ManyLines(50); }},
        {"upper and lower case twins",
         [] { return std::string("03/03/15 10H  Caf\xE9\r\n03/03/15 10H  CAF\xC9\r\n"); }},
        {"a very long line",
         [] { return "03/03/15 10H  " + std::string(30'000'000, 'x') + "\r\n"; }},
        {"many lines", [] { return ManyLines(300'000); }},
    };
}

class AnyBytesTest : public ::testing::TestWithParam<Sample> {
  protected:
    // Declared before the file path, whose initializer reads it.
    TempFolder folder;
    fs::path file = folder.path() / "calepin.dat";
};

TEST_P(AnyBytesTest, LoadsQueriesAndSavesLinesUnchanged) {
    const std::string input = GetParam().bytes();
    WriteBytes(file, input);
    AgendaList lines("fr");
    ASSERT_TRUE(LoadAgendaFile(lines, file));

    const std::vector<std::string> read = SplitAgendaText(input);
    // The views point into the strings of the vector above, which must stay alive and unmodified
    // while the set is used.
    const std::unordered_set<std::string_view> readSet(read.begin(), read.end());
    // Checked one way only: a loaded line must occur in the input exactly, but an input line
    // absent from the list does not fail here.
    for (const std::string& line : lines) ASSERT_TRUE(readSet.count(line)) << "changed line";

    // The results are dropped: the queries only have to come back, whatever the lines hold. The
    // first two dates differ by a century and share the two-digit year 03.
    for (TDateTime day :
         {BuildDate(2003, 3, 15), BuildDate(1903, 3, 15), BuildDate(2099, 12, 31)}) {
        DayHasRecords(lines, day);
        DayRecordsText(lines, day);
    }
    CheckAgendaLayout(lines);

    SaveAgendaFile(lines, file);
    const std::string saved = ReadBytes(file);
    ASSERT_EQ(saved, JoinAgendaText(lines));
    AgendaList again("fr");
    LoadAgendaFile(again, file);
    // With both end iterators given, lists of different lengths compare unequal instead of being
    // read past the end.
    ASSERT_TRUE(std::equal(lines.begin(), lines.end(), again.begin(), again.end()));
    SaveAgendaFile(again, file);
    EXPECT_TRUE(ReadBytes(file) == saved) << "a second save changed the file";

    std::vector<std::string> taken = TakeDayRecords(again, BuildDate(2003, 3, 15));
    // A line shorter than eight characters yields a shorter string here, so it fails the
    // comparison without throwing.
    for (const std::string& line : taken) EXPECT_EQ(line.substr(0, 8), "03/03/15");
}

// The day editor's save through the store: whatever the file held outside the
// edited day is still there, lines that cannot be read byte for byte, the
// others unless an equal line (the list's collation) stands for them.
TEST_P(AnyBytesTest, DayEditKeepsEveryLineOutsideThatDay) {
    const std::string input = GetParam().bytes();
    WriteBytes(file, input);
    AgendaStore store(file);
    AgendaList lines("fr");
    ASSERT_TRUE(store.load(lines));
    const TDateTime day = BuildDate(2003, 3, 15);
    std::vector<std::string> taken = TakeDayRecords(lines, day);
    // The records taken from the day are handed over both before the edit and at the save. They
    // are not put back in the list, so the edit replaces them with the one added line.
    store.beginDayEdit(day, taken);
    AddAgendaLine(lines, ComposeAgendaLine(day, "13H", " ", "ajout"));
    store.saveDayEdit(lines, day, taken);

    const AgendaText before = ReadAgendaText(input);
    const AgendaText after = ReadAgendaText(ReadBytes(file));
    EXPECT_TRUE(after.unreadable == before.unreadable) << "unreadable lines changed";
    const std::unordered_set<std::string_view> saved(after.lines.begin(), after.lines.end());
    const std::string key = DayKey(day);
    for (const std::string& line : before.lines) {
        // A line shorter than the key never compares equal to it, so short lines outside the day
        // are still checked. A bare "03/03/15" does match and is skipped.
        if (line.compare(0, key.size(), key) == 0 || saved.count(line) != 0) continue;
        ASSERT_TRUE(lines.contains(line)) << "lost: " << testing::PrintToString(line);
    }
    // The opposite direction: the save may bring in no line but the one added above.
    const std::unordered_set<std::string_view> read(before.lines.begin(), before.lines.end());
    for (const std::string& line : after.lines)
        ASSERT_TRUE(read.count(line) != 0 || line == "03/03/15 13H  ajout") << "new line";
}

INSTANTIATE_TEST_SUITE_P(Files, AnyBytesTest, ::testing::ValuesIn(Samples()),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                             // Test names must be unique and take no spaces or punctuation, so "a
                             // very long line" becomes "averylongline". Two sample names that
                             // differ only in dropped characters would clash.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
