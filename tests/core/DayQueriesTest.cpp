/*
 * Checks how agenda lines are cut into fields and how a day's lines are found, shown and removed.
 * A line holds the day key in characters 1 to 8, the hour in 10 to 12, the flag in 13 and the
 * action from 15. The fixed cases pin down odd and short lines; the random test then compares the
 * list's answers with plain scans while lines come and go. The scans are the reference, so a
 * change to the matching rules has to be made in them too.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/AgendaLines.h"
#include "tests/support/TestLists.h"

namespace {

const TDateTime kDay = BuildDate(2003, 3, 15);

}  // namespace

// The key keeps two digits of the year, so 1903, 2003 and 2103 share "03/03/15" and a record
// written for one shows on all three. A time of day in the date has no effect on the key.
TEST(DayKeys, TwoDigitsEachAndCenturiesShareAKey) {
    EXPECT_EQ(DayKey(kDay), "03/03/15");
    EXPECT_EQ(CompactDayKey(kDay), "030315");
    EXPECT_EQ(DayKey(BuildDate(1903, 3, 15)), "03/03/15");
    EXPECT_EQ(DayKey(BuildDate(2103, 3, 15)), "03/03/15");
    EXPECT_EQ(DayKey(BuildDate(2000, 1, 1)), "00/01/01");
    EXPECT_EQ(DayKey(BuildDate(1999, 12, 31) + 0.75), "99/12/31");
    EXPECT_EQ(CompactDayKey(BuildDate(9999, 12, 31)), "991231");

    const AgendaList list = ListOf({"03/03/15 10H  x"});
    EXPECT_TRUE(DayHasRecords(list, BuildDate(1903, 3, 15)));
    EXPECT_EQ(DayRecordsText(list, BuildDate(2103, 3, 15)), "10H  x");
}

// Nothing is padded, trimmed or checked: the caller passes the hour already three characters wide,
// as " 7H", and "24H" goes through unchanged. An empty action still leaves the blank after the
// flag.
TEST(DayKeys, ComposeJoinsTheCellsAsTheyStand) {
    EXPECT_EQ(ComposeAgendaLine(kDay, " 7H", " ", "Caf\xE9  "), "03/03/15  7H  Caf\xE9  ");
    EXPECT_EQ(ComposeAgendaLine(kDay, "24H", "V", ""), "03/03/15 24HV ");
}

// Positions count from 1 and both ends are included, so 2 to 4 of "abcdef" is "bcd". An end past
// the line is cut back, and a start just after the last character gives an empty string.
TEST(DayKeys, LinePartReadsNothingBeyondTheEnd) {
    EXPECT_EQ(LinePart("abcdef", 2, 4), "bcd");
    EXPECT_EQ(LinePart("abcdef", 4), "def");
    EXPECT_EQ(LinePart("abcdef", 5, 100), "ef");
    EXPECT_EQ(LinePart("abcdef", 7), "");
    EXPECT_EQ(LinePart("", 1, 1), "");
}

// The hint starts at character 10 and the alarm text at 14, so the alarm keeps the blank before
// the action. A lower-case "v" is returned as the flag but does not count as acknowledged. Lines
// that stop early give shortened or empty fields.
TEST(RecordFields, ReadTheirPositionsAndNothingBeyondTheEnd) {
    const struct {
        std::string line, hour, digits, flag, action, hint, alarm;
        bool acknowledged;
    } cases[] = {
        {"03/03/15  9HV Caf\xE9", " 9H", " 9", "V", "Caf\xE9", " 9HV Caf\xE9", " Caf\xE9", true},
        {"03/03/15 14Hv x", "14H", "14", "v", "x", "14Hv x", " x", false},
        {"03/03/15 14H", "14H", "14", "", "", "14H", "", false},
        {"03/03/15 1", "1", "1", "", "", "1", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(HourField(c.line), c.hour);
        EXPECT_EQ(HourDigits(c.line), c.digits);
        EXPECT_EQ(DoneFlag(c.line), c.flag);
        EXPECT_EQ(ActionText(c.line), c.action);
        EXPECT_EQ(HintText(c.line), c.hint);
        EXPECT_EQ(AlarmText(c.line), c.alarm);
        EXPECT_EQ(Acknowledged(c.line), c.acknowledged);
    }
    // Hints and alarms show at most 1024 characters.
    const std::string longLine = "03/03/15 10H  " + std::string(2000, 'x');
    EXPECT_EQ(HintText(longLine).size(), 1024u);
    // The blank at character 14 takes one of the 1024 places, leaving 1023 for the text.
    std::string alarm(1024, 'x');
    alarm.front() = ' ';
    EXPECT_EQ(AlarmText(longLine), alarm);
}

TEST(RecordFields, ActionTextIsWhatRemainsOnceBlanksAndControlsAreTrimmed) {
    EXPECT_FALSE(HoldsActionText(""));
    EXPECT_FALSE(HoldsActionText(" \t\r\n\x01 "));
    EXPECT_TRUE(HoldsActionText("  x "));
    // Where char is signed this byte is negative, so comparing it directly with a blank would
    // wrongly trim it.
    EXPECT_TRUE(HoldsActionText("\xA0"));  // a no-break space in Windows-1252 is text
}

// "ab/" passes with nothing but a slash in third place, so a pass doesn't mean the line is a full
// record. The line judged is the first in list order, not in the order given.
TEST(Layout, JudgesTheFirstLineHoldingMoreThanBlanks) {
    const struct {
        Lines lines;
        bool passes;
    } cases[] = {
        {{}, false},
        {{"03/03/15  9H  a"}, true},
        {{"", "  ", "03/03/15  9H  a"}, true},  // an editor's stray empty line changes nothing
        {{"", " "}, false},
        {{"ab/"}, true},
        {{"ab"}, false},
        {{"01-03-2003 autre", "03/03/15  9H  a"}, false},  // another layout first: all off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        EXPECT_EQ(CheckAgendaLayout(ListOf(c.lines)), c.passes);
    }
}

// A line break is added only once some text has been gathered. The bare "03/03/15" comes first, so
// it leaves no break at the start.
TEST(DayQueries, HintJoinsCharactersTenOnOfTheDaysLines) {
    const AgendaList list = ListOf({
        "03/03/15 14HV Dentiste", "03/03/15  9H  R\xE9union", "03/03/16  9H  autre jour",
        "03/03/1",     // too short for the key
        "03/03/15",    // empty part, first: adds nothing
        "03/03/15 1",  // short part
    });
    // List order: "03/03/15", "03/03/15  9H ...", "03/03/15 1", "03/03/15 14H ..."
    EXPECT_EQ(DayRecordsText(list, kDay), " 9H  R\xE9union\r\n1\r\n14HV Dentiste");
    EXPECT_EQ(DayRecordsText(list, BuildDate(2003, 3, 17)), "");
    EXPECT_EQ(DayRecordsText(AgendaList("fr"), kDay), "");

    // "03/03/15Z" sorts after the 9H line and has nothing from character 10 on.
    const AgendaList laterEmpty = ListOf({"03/03/15  9H  a", "03/03/15Z"});
    // The empty part comes second here, so its line break is added and the text ends with one.
    EXPECT_EQ(DayRecordsText(laterEmpty, kDay), " 9H  a\r\n");

    const std::string longText(1100, 'x');
    const AgendaList longLine = ListOf({"03/03/15 10H  " + longText});
    // The part from character 10 is 5 + 1100 = 1105 characters long and is cut to 1024.
    EXPECT_EQ(DayRecordsText(longLine, kDay).size(), 1024u);
}

// The second line has 030320 in characters 4 to 9, which marks 20 March. The text is gathered by
// the slashed key alone, so that day is marked yet has nothing to show.
TEST(DayQueries, MarksByDayKeyOrCompactKeyAtPositionsFourToNine) {
    const AgendaList list = ListOf({"03/03/15 10HV fait", "xx 030320 autre format", "03/03/1"});
    EXPECT_TRUE(DayHasRecords(list, kDay));  // acknowledged still marks
    EXPECT_TRUE(DayHasRecords(list, BuildDate(2003, 3, 20)));
    EXPECT_EQ(DayRecordsText(list, BuildDate(2003, 3, 20)), "");
    EXPECT_FALSE(DayHasRecords(list, BuildDate(2003, 3, 1)));
    EXPECT_FALSE(DayHasRecords(AgendaList("fr"), kDay));
}

// Lines come back in list order, the bare key included, and the other day's line stays. A second
// take finds nothing.
TEST(DayQueries, TakeRemovesEveryLineOfTheDayInListOrder) {
    AgendaList list = ListOf(
        {"03/03/15 14H  b", "03/03/15  9H  a", "03/03/15  9H  a2", "03/03/16  9H  c", "03/03/15"});
    EXPECT_EQ(TakeDayRecords(list, kDay),
              (Lines{"03/03/15", "03/03/15  9H  a", "03/03/15  9H  a2", "03/03/15 14H  b"}));
    EXPECT_EQ(ListLines(list), (Lines{"03/03/16  9H  c"}));
    EXPECT_FALSE(DayHasRecords(list, kDay));
    EXPECT_TRUE(TakeDayRecords(list, kDay).empty());
}

// The second line matches the day, but the first is in another layout, so the whole call is
// refused and both lines remain.
TEST(DayQueries, TakeDoesNothingWhenTheLayoutFails) {
    AgendaList list = ListOf({"01-03-2003 first", "03/03/15  9H  a"});
    EXPECT_TRUE(TakeDayRecords(list, kDay).empty());
    EXPECT_EQ(list.size(), 2u);
}

// The day index must answer exactly as one pass over the list does, also
// after lines come and go, on lines of every odd shape.
namespace {

// Reference answers: one plain pass over the list, no index.
bool ScanHas(const AgendaList& list, TDateTime day) {
    const std::string key = DayKey(day), compact = CompactDayKey(day);
    for (const std::string& line : list) {
        // substr throws when its start lies beyond the end, so the length is tested before reading
        // from offset 3. Starting at 0 is valid for a line of any length, even an empty one.
        if (line.substr(0, 8) == key || (line.size() >= 9 && line.substr(3, 6) == compact))
            return true;
    }
    return false;
}

std::string ScanText(const AgendaList& list, TDateTime day) {
    std::string text;
    for (const std::string& line : list) {
        if (line.substr(0, 8) != DayKey(day)) continue;
        if (!text.empty()) text += "\r\n";
        // The limit of 1024 applies to each line, not to the joined text. The length test keeps
        // substr from starting past the end of a bare key.
        if (line.size() >= 10) text += line.substr(9, 1024);
    }
    return text;
}

// Only the slashed key counts here: a line that marks its day through the compact key is not one
// of the day's lines.
Lines ScanDay(const AgendaList& list, TDateTime day) {
    Lines lines;
    for (const std::string& line : list) {
        if (line.substr(0, 8) == DayKey(day)) lines.push_back(line);
    }
    return lines;
}

// Lines for a few days, most well formed, some short, with control bytes or
// in another layout.
class RandomLines {
  public:
    // 4 March 1903 has the same key as 4 March 2003, so the queries are also tried with two dates
    // sharing one set of lines.
    RandomLines() {
        for (int d = 1; d <= 9; ++d)
            days.push_back(BuildDate(2003, 3, static_cast<std::uint16_t>(d)));
        days.push_back(BuildDate(1903, 3, 4));
    }

    // n must not be zero, since it is the divisor.
    std::size_t below(std::size_t n) { return random_() % n; }
    TDateTime anyDay() { return days[below(days.size())]; }

    // Half of the draws, 4 to 7, give well-formed lines. Case 0 cuts the key to between 0 and 8
    // characters, and case 1 damages it and goes on to build the rest. Case 3 stops at 9
    // characters, one short of where the hint starts.
    std::string line() {
        const TDateTime day = anyDay();
        std::string key = DayKey(day);
        switch (random_() % 8) {
            case 0:
                return key.substr(0, random_() % 9);  // short lines
            case 1:
                key[random_() % 8] = pick(std::string("\x01\x1F\t", 3));
                break;  // control bytes
            case 2:
                return "xx " + CompactDayKey(day) + " autre";
            case 3:
                return key + std::string(1, pick("\x01 "));
            default:
                break;
        }
        std::string line = key + (random_() % 2 ? "  " : " 1") +
                           std::string(1, pick("0123456789")) + "H" + std::string(1, pick(" V")) +
                           " ";
        // Up to five characters from a small set, with letters in both cases, make it likely that
        // some lines differ only by case.
        for (int k = static_cast<int>(random_() % 6); k > 0; --k) line += pick("aAbB\xE9\xC9 \x01");
        return line;
    }

    std::vector<TDateTime> days;

  private:
    char pick(const std::string& choices) { return choices[random_() % choices.size()]; }
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random_{99};
};

// 300 random lines, added one by one or all at once; every fourth round
// already in list order with a repeated neighbour (the load's path that
// keeps the lines where they are).
AgendaList RandomList(RandomLines& random, int round) {
    Lines input;
    for (int i = 0; i < 300; ++i) input.push_back(random.line());
    // Rounds 1, 5, 9 and so on are odd, so this sorted input always goes to addAll below. The copy
    // is put right before its original, which keeps the input in order.
    if (round % 4 == 1) {
        input = ListLines(ListOf(input));
        const std::size_t twin = random.below(input.size());
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(twin), input[twin]);
    }
    AgendaList list("fr");
    if (round % 2) {
        list.addAll(input);
    } else {
        for (const std::string& line : input) list.add(line);
    }
    return list;
}

::testing::AssertionResult IndexMatchesScans(const AgendaList& list,
                                             const std::vector<TDateTime>& days) {
    for (const TDateTime day : days) {
        if (DayHasRecords(list, day) != ScanHas(list, day))
            return ::testing::AssertionFailure() << "has records " << DayKey(day);
        if (DayRecordsText(list, day) != ScanText(list, day))
            return ::testing::AssertionFailure() << "records text " << DayKey(day);
        if (list.linesOfDay(DayKey(day)) != ScanDay(list, day))
            return ::testing::AssertionFailure() << "lines of " << DayKey(day);
    }
    return ::testing::AssertionSuccess();
}

// Takes a day's lines out, adds 20 lines and removes one.
::testing::AssertionResult ChangeList(AgendaList& list, RandomLines& random) {
    // The expected lines are scanned before the take, which removes them. The size check then
    // shows that no other line went with them.
    const TDateTime day = random.anyDay();
    const std::size_t before = list.size();
    const Lines expected = ScanDay(list, day);
    if (list.takeLinesOfDay(DayKey(day)) != expected)
        return ::testing::AssertionFailure() << "taken lines of " << DayKey(day);
    if (list.size() != before - expected.size())
        return ::testing::AssertionFailure() << "size after taking " << DayKey(day);
    for (int i = 0; i < 20; ++i) list.add(random.line());
    // The list can be empty if no line was kept, and below must not be given zero.
    if (!list.empty()) list.removeExact(list[random.below(list.size())]);
    return ::testing::AssertionSuccess();
}

}  // namespace

// The queries run before each change, so anything the list remembers from answering them must be
// updated by the change for the next step to pass. A failure stops the test, because later steps
// build on the same list.
TEST(DayQueries, IndexAnswersEqualOnePassScans) {
    RandomLines random;
    for (int round = 0; round < 30; ++round) {
        AgendaList list = RandomList(random, round);
        for (int step = 0; step < 4; ++step) {
            ASSERT_TRUE(IndexMatchesScans(list, random.days)) << "round " << round;
            ASSERT_TRUE(ChangeList(list, random)) << "round " << round;
        }
    }
}
