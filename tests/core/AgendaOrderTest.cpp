/*
 * Checks that an agenda list keeps its lines in one fixed order and holds a single line out of
 * those that differ only in case, whichever way they arrive. Lines go in singly, in bulk or as an
 * import's records, and are read back in list order; in the random tests the result of single adds
 * is the reference for the other two paths. Lookups by day are checked after additions, removals,
 * clearing and moves, because they must follow the lines. The random generators have fixed seeds,
 * so a failing input can be produced again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <unicode/uloc.h>

#include "core/AgendaLines.h"
#include "core/AgendaRecord.h"
#include "tests/support/TestLists.h"

namespace {

// The parameter is the locale name given to the list. The tests expect the same results for all
// the names, so the order may not drift with the machine's language.
class EveryLocale : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Locales, EveryLocale,
                         testing::Values("fr", "fr_FR", "en", "en_US", "", "POSIX", "en_US_POSIX",
                                         "de"));

}  // namespace

TEST_P(EveryLocale, OrdersEmptyBlankDigitsLettersAndHoursByDay) {
    // Written in the expected order. A blank sorts before a digit, which puts " 9H" before "10H"
    // and lets text order serve as time order within a day.
    const Lines sorted = {
        "",
        " x",
        "03/03/14 23H  veille",
        "03/03/15  7H  a",
        "03/03/15  7HV a",  // blank flag before V
        "03/03/15  9H  b",
        "03/03/15 10H  a",
        "03/03/15 10H  e",
        "03/03/15 10H  \xE9t\xE9",  // accents kept apart
        "03/03/15 24H  z",
        "1 x",
        "a 0",
    };
    Lines shuffled = sorted;
    // Seeded once outside the loop, so the five rounds continue one sequence instead of repeating
    // the same shuffle.
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        AgendaList oneByOne(GetParam());
        // True means inserted. No two of these lines may count as equal, not even those differing
        // only by the V flag or by an accent.
        for (const std::string& line : shuffled) EXPECT_TRUE(oneByOne.add(line));
        EXPECT_EQ(ListLines(oneByOne), sorted);

        AgendaList bulk(GetParam());
        bulk.addAll(shuffled);
        EXPECT_EQ(ListLines(bulk), sorted);
    }
}

TEST_P(EveryLocale, CaseEqualLinesAreOneLineTheFirstKept) {
    AgendaList list(GetParam());
    // The literal is cut after \xC9 because a hex escape takes in all the hex digits that follow,
    // and the "c" of "cole" is one.
    EXPECT_TRUE(
        list.add("03/03/15 10H  Dentiste \xC9"
                 "cole"));
    EXPECT_FALSE(
        list.add("03/03/15 10H  DENTISTE \xE9"
                 "cole"));
    // The hour letter ignores case too, so "10h" falls in with "10H".
    EXPECT_FALSE(
        list.add("03/03/15 10h  dentiste \xE9"
                 "cole"));
    EXPECT_TRUE(list.add("03/03/15 10H  Dentiste Ecole"));  // accent differs
    EXPECT_EQ(list.size(), 2u);
    // Index 1 because the unaccented "Ecole" sorts first. The text is that of the first add; the
    // refused spellings did not replace it.
    EXPECT_EQ(list[1],
              "03/03/15 10H  Dentiste \xC9"
              "cole");
    EXPECT_EQ(list.compare("abc", "ABC"), 0);
    EXPECT_EQ(list.compare(" 7H", "10H"), -1);
    EXPECT_EQ(list.compare("10H", " 7H"), 1);
}

TEST(AgendaOrder, BulkAddKeepsTheFirstOfEqualLinesInFileOrder) {
    // Putting the 03/03/16 line first makes the input start out of order. Three of the lines are
    // case-equal in both rounds, so four lines leave 2 and five leave 3.
    for (const bool sortedInput : {true, false}) {
        AgendaList list("fr");
        Lines input = {"03/03/15  9H  Caf\xE9", "03/03/15  9H  CAF\xC9", "03/03/15 10H  x"};
        if (!sortedInput) input.insert(input.begin(), "03/03/16  8H  later");
        input.push_back("03/03/15  9h  caf\xE9");
        list.addAll(input);
        EXPECT_EQ(list.size(), sortedInput ? 2u : 3u);
        EXPECT_EQ(list[0], "03/03/15  9H  Caf\xE9");
    }
}

TEST(AgendaOrder, BulkAddOntoAFilledListKeepsThePresentLine) {
    AgendaList list("fr");
    list.add("03/03/15  9H  ABC");
    // The bulk add meets "abc" while "ABC" is already there: the present spelling wins and only
    // the 8H line is new.
    list.addAll({"03/03/15  9H  abc", "03/03/15  8H  x"});
    EXPECT_EQ(ListLines(list), (Lines{"03/03/15  8H  x", "03/03/15  9H  ABC"}));
}

TEST(AgendaOrder, ControlCharactersAreIgnoredAsIcuDoes) {
    AgendaList list("fr");
    EXPECT_TRUE(list.add("ab"));
    // Refused because \x01 carries no weight in the comparison, which makes this line equal to
    // "ab".
    EXPECT_FALSE(
        list.add("a\x01"
                 "b"));
    EXPECT_EQ(list.compare("a\x01"
                           "b",
                           "AB"),
              0);
}

// Adding compares by the list's order, removing by bytes: "ABC" would be refused as a double of
// "abc", yet it does not remove it.
TEST(AgendaOrder, RemoveExactNeedsTheSameBytes) {
    AgendaList list("fr");
    list.addAll({"03/03/15  9H  abc", "03/03/15 10H  x"});
    EXPECT_FALSE(list.removeExact("03/03/15  9H  ABC"));
    EXPECT_TRUE(list.removeExact("03/03/15  9H  abc"));
    EXPECT_EQ(ListLines(list), (Lines{"03/03/15 10H  x"}));
    // The key "03/03/15" reads year, month, day. The 10H record is still there, so the day must be
    // found after its neighbour was removed.
    EXPECT_FALSE(DayRecordsText(list, BuildDate(2003, 3, 15)).empty());
    list.clear();
    EXPECT_TRUE(list.empty());
    // Clearing must empty the lookup by day as well as the lines.
    EXPECT_FALSE(DayHasRecords(list, BuildDate(2003, 3, 15)));
}

TEST(AgendaOrder, MoveAssignmentKeepsTheTargetObject) {
    AgendaList target("fr");
    const AgendaList* address = &target;
    AgendaList source("fr");
    source.add("03/03/15  9H  a");
    target = std::move(source);
    EXPECT_EQ(&target, address);
    EXPECT_EQ(target.size(), 1u);
    // The lookup by day has to come over with the lines, or the moved record would be in the list
    // but not found for its day.
    EXPECT_TRUE(DayHasRecords(target, BuildDate(2003, 3, 15)));
}

// Random lines over awkward characters: the bulk paths (neighbour check and
// sort keys) must give exactly what adding one line at a time gives.
TEST(AgendaOrder, BulkPathsEqualOneByOneOnRandomLines) {
    const char raw[] = "  0129/:Hh VvaAbBeE\xE9\xC9\xE8\x9C\x8C\xDF-'.,\x01\x1F\t\x81\x7F";
    // The length is given as the array's size less one, to leave out the terminating NUL.
    const std::string alphabet(raw, sizeof raw - 1);
    std::mt19937 random(2024);
    for (const char* locale : {"fr", "en_US_POSIX", "da"}) {
        Lines input;
        for (int i = 0; i < 3000; ++i) {
            std::string line;
            // Lengths run from 0 to 11, so empty lines and doubles turn up among the 3000.
            const int length = static_cast<int>(random() % 12);
            for (int k = 0; k < length; ++k) line += alphabet[random() % alphabet.size()];
            input.push_back(line);
        }
        AgendaList oneByOne(locale);
        for (const std::string& line : input) oneByOne.add(line);
        const Lines expected = ListLines(oneByOne);
        for (std::size_t i = 1; i < expected.size(); ++i) {
            // A result of -1 between neighbours proves two things: the reference is in ascending
            // order, and no two equal lines are left in it.
            ASSERT_EQ(oneByOne.compare(expected[i - 1], expected[i]), -1) << locale << " " << i;
        }

        AgendaList shuffled(locale);
        shuffled.addAll(input);
        EXPECT_EQ(ListLines(shuffled), expected) << locale;

        // Already in order, with later duplicates mixed in.
        Lines ordered;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ordered.push_back(expected[i]);
            // Doubles the lines at 0, 7, 14 and so on, right after themselves. The input never
            // steps back, but it does hold equal neighbours, which must be dropped.
            if (i % 7 == 0) ordered.push_back(expected[i]);
        }
        AgendaList inOrder(locale);
        inOrder.addAll(ordered);
        EXPECT_EQ(ListLines(inOrder), expected) << locale;
    }
}

// Records as an import adds them, in one merge: exactly the lines and the
// order one add each gives (a record left out when the list holds it or its
// acknowledged form, the records added before it included), whether the
// records keep the plain layout or not, in order or not, onto an empty list
// or a filled one.
TEST(AgendaOrder, AddingNewRecordsAtOnceEqualsOneByOne) {
    // A small alphabet and short texts make equal records frequent, so the rules for leaving one
    // out are really exercised.
    const char raw[] = "aAbB\xE9\xC9 -\x01\x81";
    const std::string text(raw, sizeof raw - 1);
    const Lines prefixes = {"03/03/15  9H", "03/03/15 10H", "03/03/16  9H", "03/03/15 10h"};
    std::mt19937 random(34);
    // Builds a twelve-character day and hour, one flag, a blank and one to four characters of
    // text, as in "03/03/15  9HV ab". With plainPrefix the last prefix, the one with a small "h",
    // is never drawn.
    const auto record = [&](std::string_view flags, bool plainPrefix) {
        std::string line = prefixes[random() % (plainPrefix ? 3 : prefixes.size())];
        line += flags[random() % flags.size()];
        line += ' ';
        for (int k = static_cast<int>(random() % 4); k >= 0; --k)
            line += text[random() % text.size()];
        return line;
    };
    // The reference for AddNewRecords: it returns how many records went in, not how many were
    // offered.
    const auto oneByOne = [](AgendaList& list, const Lines& records) {
        std::size_t added = 0;
        for (const std::string& line : records) {
            // With "03/03/15  9HV a" in the list, "03/03/15  9H  a" is skipped here, though add
            // alone would take it, since the flag makes them different lines.
            if (list.contains(WithDoneFlag(line, 'V'))) continue;
            if (list.add(line)) ++added;
        }
        return added;
    };
    for (const char* locale : {"fr", "en_US_POSIX", "da"}) {
        for (int round = 0; round < 40; ++round) {
            const bool plain = round % 2 == 0;
            Lines present, records;
            // Every third round starts from empty lists, the others from up to 20 lines with mixed
            // flags.
            for (int i = round % 3 == 0 ? 0 : 20; i > 0; --i)
                present.push_back(record(" Vv", true));
            for (int i = 0; i < 60; ++i) records.push_back(record(plain ? " " : " Vv", plain));
            if (round % 4 < 2) {  // in order, with equal ones after
                AgendaList sorted(locale);
                sorted.addAll(records);
                records = ListLines(sorted);
                // The bound grows by one with each append while i grows by five, so the loop ends.
                for (std::size_t i = 0; i < records.size(); i += 5) records.push_back(records[i]);
            } else if (round % 4 == 2) {  // slot after slot, each slot's mixed, doubles within
                // The first 13 characters are day, hour and flag. This branch is reached only in
                // even rounds, where the flag is blank, so they name one slot.
                std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
                    return a.substr(0, 13) < b.substr(0, 13);
                });
                // Each copy goes directly before its original, so it stays in the same slot and
                // the slots remain in order.
                for (std::size_t i = 0; i < records.size(); i += 4)
                    records.insert(records.begin() + static_cast<std::ptrdiff_t>(i), records[i]);
                for (auto from = records.begin(); from != records.end();) {
                    // The line at from matches itself, so the end found lies beyond it and the
                    // outer loop advances.
                    const auto to = std::find_if(from, records.end(), [&](const std::string& line) {
                        return line.compare(0, 13, *from, 0, 13) != 0;
                    });
                    std::shuffle(from, to, random);
                    from = to;
                }
            }
            AgendaList expected(locale), batch(locale);
            expected.addAll(present);
            batch.addAll(present);
            const std::size_t added = oneByOne(expected, records);
            EXPECT_EQ(AddNewRecords(batch, records), added) << locale << " round " << round;
            EXPECT_EQ(ListLines(batch), ListLines(expected)) << locale << " round " << round;
            // The day index follows: a day's lines are found through it.
            for (const char* day : {"03/03/15", "03/03/16"})
                EXPECT_EQ(batch.linesOfDay(day), expected.linesOfDay(day)) << locale;
        }
    }
}

// A machine set to the C or POSIX locale gives ICU "en_US_POSIX", whose own
// order tells case apart: the list must still treat case-equal lines as one.
TEST(AgendaOrder, DefaultLocaleFromAPosixEnvironmentStillIgnoresCase) {
    // Copied into a string because the pointer ICU returns need not stay valid once the default
    // changes.
    const std::string saved = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US_POSIX", &status);
    // Must be built between the two calls: after the restore it would see the machine's own
    // locale. The default is process-wide, so it is put back before the checks and other tests do
    // not inherit it.
    AgendaList list;
    uloc_setDefault(saved.c_str(), &status);
    EXPECT_TRUE(list.add("03/03/15 10H  Dentiste"));
    EXPECT_FALSE(list.add("03/03/15 10H  DENTISTE"));
    EXPECT_TRUE(list.add("03/03/15  7H  b"));
    EXPECT_EQ(list[0], "03/03/15  7H  b");
}
