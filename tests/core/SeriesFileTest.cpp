/*
 * Checks that a line of a series file parses into a Series and composes back to the same bytes,
 * and that a malformed line is refused whole. ParseSeriesLine and ComposeSeriesLine are tested as
 * inverses from both ends, starting once from text and once from values. ReadSeriesText and
 * JoinSeriesText then do the same for a whole file, where lines that don't parse are carried along
 * instead of lost. The last test covers the side file's path and the French notice about such
 * lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SeriesFile.h"

namespace {

TDateTime Day(int year, int month, int day) {
    return BuildDate(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                     static_cast<std::uint16_t>(day));
}

}  // namespace

TEST(SeriesLine, ReadsEachFieldAndWritesTheSameBytes) {
    // The lone \xE9 byte is not valid UTF-8, so converting the text on the way in or out would
    // break the comparison at the end. The quotes, the bar and the second FERIES show that nothing
    // inside the text is read as a field.
    const std::string line =
        "26/01/05  9H FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR FERIES,20260216,20260105 "
        " R\xE9union | \"100%\" ; FERIES 20260101 ";
    const auto series = ParseSeriesLine(line);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->firstDay, "26/01/05");
    // The hour is kept as written, leading blank included; SeriesHour turns it into the number 9.
    EXPECT_EQ(series->hourField, " 9H");
    EXPECT_EQ(SeriesHour(*series), 9);
    EXPECT_EQ(series->rule, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
    EXPECT_TRUE(series->skipHolidays);
    // The days keep the order of the line, February before January: sorting them would change the
    // bytes written back.
    EXPECT_EQ(series->takenOut, (std::vector<TDateTime>{Day(2026, 2, 16), Day(2026, 1, 5)}));
    // The text is everything after the fourth field's blank, blanks included.
    EXPECT_EQ(series->text, " R\xE9union | \"100%\" ; FERIES 20260101 ");
    EXPECT_EQ(ComposeSeriesLine(*series), line);
}

TEST(SeriesLine, WrittenLinesReadBackUnchanged) {
    std::vector<Series> all;
    all.push_back({"26/01/05", "14H", "FREQ=DAILY", false, {}, "Tous les jours"});
    // 29 February is accepted for the two-digit year 00, and 24 is the last hour allowed.
    all.push_back({"00/02/29", "24H", "FREQ=YEARLY", false, {}, "Anniversaire"});
    all.push_back({"99/12/31",
                   " 0H",
                   "FREQ=MONTHLY;BYMONTHDAY=-1",
                   true,
                   {Day(9999, 12, 31), Day(1, 1, 1)},
                   "x"});
    for (const Series& series : all) {
        const std::string line = ComposeSeriesLine(series);
        const auto back = ParseSeriesLine(line);
        ASSERT_TRUE(back) << line;
        // Comparing the values matters as much as comparing the text: a field forgotten by the
        // writer would be missing from both lines, and these would still match.
        EXPECT_EQ(*back, series);
        EXPECT_EQ(ComposeSeriesLine(*back), line);
    }
    // With no holidays flag and no days, the fourth field is written as a dash, since a line
    // without that field is refused.
    EXPECT_EQ(ComposeSeriesLine(all[0]), "26/01/05 14H FREQ=DAILY - Tous les jours");
    EXPECT_EQ(ComposeSeriesLine(all[2]),
              "99/12/31  0H FREQ=MONTHLY;BYMONTHDAY=-1 FERIES,99991231,00010101 x");
}

TEST(SeriesLine, RefusesWhatIsNotItsShape) {
    // The rows without a remark refuse the holidays word given twice, an empty entry after a
    // trailing comma, and the word in lower case.
    for (const char* line : {
             "",
             "26/01/05 14H FREQ=DAILY -",           // no text
             "26/01/05 14H FREQ=DAILY -    ",       // blanks are no text
             "26/01/05 14H FREQ=DAILY",             // no taken-out field
             "26/01/05 14H  FREQ=DAILY - x",        // two blanks: an empty rule
             "26/13/05 14H FREQ=DAILY - x",         // no 13th month
             "26/04/31 14H FREQ=DAILY - x",         // no 31 April
             "26/02/30 14H FREQ=DAILY - x",         // no 30 February in any year
             "2a/01/05 14H FREQ=DAILY - x",         // year not digits
             "-0/01/05 14H FREQ=DAILY - x",         // nor a sign
             "26/01/05 25H FREQ=DAILY - x",         // hours 0 to 24
             "26/01/05 09H FREQ=DAILY - x",         // the hour is "%2d"
             "26/01/05 9H  FREQ=DAILY - x",         // ... right-aligned
             "26/01/05 14h FREQ=DAILY - x",         // "H"
             "26/01/05 14H FREQ=DAILY 20260230 x",  // not a date
             "26/01/05 14H FREQ=DAILY 260216 x",    // four-digit years
             "26/01/05 14H FREQ=DAILY FERIES,FERIES x",
             "26/01/05 14H FREQ=DAILY 20260216, x",
             "26/01/05 14H FREQ=DAILY feries x",
         }) {
        EXPECT_FALSE(ParseSeriesLine(line)) << line;
    }
    // The holidays word may stand anywhere in the list; it is written first.
    const auto series = ParseSeriesLine("26/01/05 14H FREQ=DAILY 20260216,FERIES x");
    ASSERT_TRUE(series);
    // Such a line is accepted but comes back reordered, so it is not returned byte for byte.
    EXPECT_EQ(ComposeSeriesLine(*series), "26/01/05 14H FREQ=DAILY FERIES,20260216 x");
}

TEST(SeriesText, KeepsUnreadableLinesAndWritesThemBackLast) {
    using namespace std::string_literals;
    // The input mixes the endings \r\n, \n and \r, and its last line has none. The s suffix keeps
    // the bytes after \0, where a plain literal would be cut. The byte order mark has its own
    // literal because its last hex escape would otherwise swallow the digits 26.
    const std::string bytes =
        "\xEF\xBB\xBF"
        "26/01/05 14H FREQ=DAILY - a\r\n"
        "not a series\n"
        "   \r\n"  // nothing to keep
        "26/01/06 14H FREQ=DAILY - b\0c\r"
        "26/01/07  7H FREQ=WEEKLY;BYDAY=WE - d"s;
    const SeriesText text = ReadSeriesText(bytes);
    ASSERT_EQ(text.series.size(), 2u);
    EXPECT_EQ(text.series[0].text, "a");
    EXPECT_EQ(text.series[1].text, "d");
    // The NUL alone makes the line of 26/01/06 unreadable. It is expected ahead of "not a series",
    // although it came after it in the input.
    EXPECT_EQ(text.unreadable,
              (std::vector<std::string>{"26/01/06 14H FREQ=DAILY - b\0c"s, "not a series"}));
    // Writing normalises the text: the byte order mark and the blank line are gone, and each line
    // ends in \r\n, the last one too.
    const std::string written = JoinSeriesText(text.series, text.unreadable);
    EXPECT_EQ(written,
              "26/01/05 14H FREQ=DAILY - a\r\n26/01/07  7H FREQ=WEEKLY;BYDAY=WE - d\r\n"
              "26/01/06 14H FREQ=DAILY - b\0c\r\nnot a series\r\n"s);
    // Read again, the file comes back byte for byte.
    const SeriesText again = ReadSeriesText(written);
    EXPECT_EQ(JoinSeriesText(again.series, again.unreadable), written);
}

TEST(SeriesText, SideFileAndNotice) {
    EXPECT_EQ(SeriesFile("/opt/calepin/calepin.dat"), "/opt/calepin/calepin.rep");
    // Only the last extension is replaced.
    EXPECT_EQ(SeriesFile("/opt/calepin/calepin.bin.dat"), "/opt/calepin/calepin.bin.rep");
    EXPECT_EQ(UnreadableSeriesNotice("/a/calepin.rep", 1),
              "1 ligne du fichier des répétitions \"/a/calepin.rep\" n'a pas pu être lue. Elle "
              "est conservée telle quelle à la fin du fichier.");
    // The first 9 bytes hold the count and the plural: "3", a blank, "lignes", a blank.
    EXPECT_EQ(UnreadableSeriesNotice("/a/calepin.rep", 3).substr(0, 9), "3 lignes ");
}
