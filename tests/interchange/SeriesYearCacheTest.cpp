/*
 * Checks that a cache file holding one year of recurring days gives the same days as walking every
 * rule, and that it saves those walks. Each test writes the series beside an agenda that has no
 * file of its own, reads the days through Agenda with a SeriesYearCache as its calendar, then
 * saves the cache and builds a new one on the same path, as the next start would. The shared
 * walker counts the rules expanded, and entriesRead() tells how much a cache took from the file
 * when it was built.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Agenda.h"
#include "core/FileSystem.h"
#include "core/SeriesStore.h"
#include "core/SeriesYearCache.h"
#include "interchange/RuleSeriesCalendar.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int kYear = 2026;

// The real walks, counted.
class CountedWalks : public SeriesCalendar {
  public:
    // Counts the call before passing it on, so a series whose rule is refused counts as a walk
    // too. The counter is mutable because walk() is const.
    std::variant<std::unique_ptr<const SeriesWalk>, std::string> walk(
        const Series& series) const override {
        ++walks;
        return rules_.walk(series);
    }
    mutable std::atomic<int> walks{0};

  private:
    RuleSeriesCalendar rules_;
};

// The series differ in how they meet 2026: one has a Monday taken out, one starts the year before,
// the forty days run from 1 February to 12 March, and the yearly one falls on a 29 February that
// 2026 lacks. Texts are single-byte, so \xE9 is one character.
const std::vector<Series> kSeries = {
    {"26/01/05", " 9H", "FREQ=WEEKLY;BYDAY=MO", false, {BuildDate(2026, 3, 2)}, "R\xE9union"},
    {"25/12/31", "18H", "FREQ=MONTHLY;BYMONTHDAY=31", false, {}, "Loyer"},
    {"26/01/01", " 8H", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", true, {}, "Bus"},
    {"26/02/01", "12H", "FREQ=DAILY;COUNT=40", false, {}, "Cure"},
    {"24/02/29", "10H", "FREQ=YEARLY", false, {}, "Anniversaire"},
};
// Kept in the file, never walked.
const Series kNoDays{"26/01/01", "10H", "FREQ=MINUTELY", false, {}, "Trop"};

class SeriesYearCacheTest : public ::testing::Test {
  protected:
    // Writes only the series file, with the refused rule last; a test that rewrites this file
    // without it gets no series problem and one walk fewer.
    void SetUp() override {
        std::string text;
        for (const Series& series : kSeries) text += ComposeSeriesLine(series) + "\r\n";
        WriteBytes(side, text + ComposeSeriesLine(kNoDays) + "\r\n");
    }

    // Caches made here share one walker and one path, so walks add up across them until a test
    // sets the count back to zero.
    std::shared_ptr<SeriesYearCache> Cache(const std::string& rules = "rules 1",
                                           int thisYear = kYear) {
        return std::make_shared<SeriesYearCache>(walker, cacheFile, kYear, thisYear, rules);
    }

    // Every day of the year as the grids, the hints and the tick see it, and
    // the next year's first months.
    std::vector<std::string> PictureOf(std::shared_ptr<const SeriesCalendar> calendar) const {
        // A new Agenda for each picture, so the calendar passed in is all that carries over from
        // one picture to the next.
        Agenda agenda(file);
        agenda.setSeriesCalendar(std::move(calendar));
        EXPECT_TRUE(agenda.open());
        agenda.load();
        std::vector<std::string> seen;
        for (TDateTime day = BuildDate(kYear, 1, 1); day <= BuildDate(kYear + 1, 3, 31); ++day) {
            if (!agenda.hasOccurrences(day)) continue;
            for (const Occurrence& occurrence : agenda.occurrencesOn(day))
                seen.push_back(occurrence.line + " | " + occurrence.description);
        }
        // The one problem is kNoDays, so this helper suits only a series file that still holds it.
        EXPECT_EQ(agenda.seriesProblems().size(), 1u);
        return seen;
    }

    const TestClock clock{kYear, 6, 15, 10};
    // Declared before the three paths, which are built from it in declaration order.
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "calepin.dat";
    const std::filesystem::path side = folder.path() / "calepin.rep";
    const std::filesystem::path cacheFile = folder.path() / "cache" / "series-days";
    const std::shared_ptr<CountedWalks> walker = std::make_shared<CountedWalks>();
};

}  // namespace

TEST_F(SeriesYearCacheTest, TheNextStartShowsTheSameDaysWithoutWalkingTheYear) {
    const std::vector<std::string> walked = PictureOf(std::make_shared<RuleSeriesCalendar>());
    ASSERT_FALSE(walked.empty());

    const auto first = Cache();
    EXPECT_EQ(first->entriesRead(), 0u);
    EXPECT_EQ(PictureOf(first), walked);
    SeriesStore store(file);
    store.load();
    first->save(store.series());
    ASSERT_TRUE(std::filesystem::exists(cacheFile));
    // Taken after the first save, to be compared once the second cache has been used and saved.
    const FileStamp written = StampOf(cacheFile);

    walker->walks = 0;
    const auto second = Cache();
    EXPECT_EQ(second->entriesRead(), kSeries.size());
    // The year comes from the file; the next year's months are walked when
    // asked for, and the series with no days is checked again.
    Agenda agenda(file);
    agenda.setSeriesCalendar(second);
    ASSERT_TRUE(agenda.open());
    agenda.load();
    EXPECT_TRUE(agenda.hasOccurrences(BuildDate(kYear, 5, 4)));
    // The five series come from the file, so the single walk is kNoDays, which has no entry there.
    EXPECT_EQ(walker->walks, 1);
    EXPECT_EQ(PictureOf(second), walked);
    // Nothing new: the file stays as it was.
    second->save(store.series());
    // The picture just taken made this cache walk January to March of the next year, yet those
    // days must not cause a rewrite.
    EXPECT_EQ(StampOf(cacheFile), written);
}

TEST_F(SeriesYearCacheTest, OnlyTheSeriesThatChangedAreWalkedAgain) {
    SeriesStore store(file);
    store.load();
    const auto first = Cache();
    PictureOf(first);
    first->save(store.series());

    // Another day taken out of the Mondays, the rent gone, a new series.
    std::vector<Series> now = kSeries;
    // Must come before the erase, while the positions are still those of kSeries: 0 is the
    // Mondays, 1 the rent.
    now[0].takenOut.push_back(BuildDate(kYear, 3, 9));
    now.erase(now.begin() + 1);
    now.push_back({"26/04/01", "20H", "FREQ=WEEKLY;INTERVAL=2;BYDAY=WE", false, {}, "Chorale"});
    std::string text;
    for (const Series& series : now) text += ComposeSeriesLine(series) + "\r\n";
    WriteBytes(side, text);

    walker->walks = 0;
    const auto second = Cache();
    Agenda agenda(file);
    agenda.setSeriesCalendar(second);
    ASSERT_TRUE(agenda.open());
    agenda.load();
    // Asked only to make the agenda expand its series; the answer doesn't matter.
    agenda.hasOccurrences(BuildDate(kYear, 1, 1));
    // The changed Mondays and the new fortnightly series. kNoDays is not in the rewritten file, so
    // it adds nothing.
    EXPECT_EQ(walker->walks, 2);
    const auto meetings = [&agenda](TDateTime day) {
        std::size_t found = 0;
        for (const Occurrence& occurrence : agenda.occurrencesOn(day))
            found += occurrence.series.text == "R\xE9union";
        return found;
    };
    // 9 and 16 March 2026 are both Mondays, so only the new exception can tell them apart; stale
    // days would give 1 for the first.
    EXPECT_EQ(meetings(BuildDate(kYear, 3, 9)), 0u);
    EXPECT_EQ(meetings(BuildDate(kYear, 3, 16)), 1u);

    store.load();
    second->save(store.series());
    // Three entries kept, one changed and one new make five; the rent's entry must be gone from
    // the file.
    EXPECT_EQ(Cache()->entriesRead(), now.size());
}

// A file that does not read back whole, or was kept for another year or
// other rules, counts for nothing: every series is walked.
TEST_F(SeriesYearCacheTest, ADamagedOrStaleFileIsNeverTrusted) {
    SeriesStore store(file);
    store.load();
    const auto first = Cache();
    const std::vector<std::string> walked = PictureOf(first);
    first->save(store.series());
    const std::string good = ReadBytes(cacheFile);
    // The first series' days replaced by one past the year's end, with a
    // digest that fits.
    const auto forged = [&good] {
        // The search starts before the final newline, so it finds the one that ends the line above
        // the digest; the body keeps that newline, since the digest covers it.
        std::string body = good.substr(0, good.rfind('\n', good.size() - 2) + 1);
        std::size_t line = 0;
        // Steps over three lines to the first series' entry, whose days lie between its first and
        // second space.
        for (int i = 0; i < 3; ++i) line = body.find('\n', line) + 1;
        const std::size_t days = body.find(' ', line) + 1;
        // Days count from 0, so 2026 runs from 0 to 364 and 365 is the first number outside it.
        body.replace(days, body.find(' ', days) - days, "365");
        // Sixteen hex digits and the closing zero.
        char sum[17];
        std::snprintf(sum, sizeof sum, "%016llx",
                      static_cast<unsigned long long>(DigestOf(body).hash));
        return body + sum + "\n";
    };

    struct Case {
        const char* what;
        std::function<std::string()> bytes;
        std::string rules = "rules 1";
        int thisYear = kYear;
    };
    const std::vector<Case> cases = {
        {"cut short", [&] { return good.substr(0, good.size() / 2); }},
        {"without its digest", [&] { return good.substr(0, good.rfind('\n', good.size() - 2)); }},
        {"a day changed",
         [&] {
             std::string bytes = good;
             // Flipping the lowest bit turns a digit into its neighbour, 4 into 5 or 9 into 8, so
             // the line still reads as numbers and only the digest can tell.
             bytes[bytes.find(',') + 1] ^= 1;
             return bytes;
         }},
        {"empty", [] { return std::string(); }},
        {"other rules", [&] { return good; }, "rules 2"},
        {"walked in another year", [&] { return good; }, "rules 1", kYear + 1},
        {"a day out of the year", forged},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        WriteBytes(cacheFile, one.bytes());
        walker->walks = 0;
        const auto cache = Cache(one.rules, one.thisYear);
        EXPECT_EQ(cache->entriesRead(), 0u);
        EXPECT_EQ(PictureOf(cache), walked);
        // Rewritten whole by the next save.
        cache->save(store.series());
        // Read back under the same rules and year as the save, or the new file would itself count
        // as stale.
        EXPECT_EQ(Cache(one.rules, one.thisYear)->entriesRead(), kSeries.size());
    }
}

TEST_F(SeriesYearCacheTest, WithoutACacheFolderNothingIsKept) {
    EXPECT_TRUE(SeriesYearCacheFile("", file).empty());
    const auto cache =
        std::make_shared<SeriesYearCache>(walker, std::filesystem::path(), kYear, kYear, "rules 1");
    PictureOf(cache);
    SeriesStore store(file);
    store.load();
    cache->save(store.series());
    // The series file alone: an empty cache path must create neither a file nor a folder.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"calepin.rep"}));
}
