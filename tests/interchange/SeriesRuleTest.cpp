// Series days from libical's iterator, their checks and their French words.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "interchange/SeriesDescription.h"
#include "interchange/SeriesRule.h"

namespace {

// Checks what SeriesRule accepts, which days it gives for a window, and how DescribeSeries and
// MissingDayNotice put it into French. Each test is a table: Make builds a series from a first day
// and a rule, Ready turns it into a usable rule or Problem into its error text, and the result is
// compared with the row. The day tests run under a fixture that switches the process to Paris time
// and back. The constant is the year Make of SeriesRule is given beside two-digit years.
constexpr int kThisYear = 2026;

// Reads with %u, which is decimal even with a leading zero, so 08 and 09 are read whole. Parts
// that do not match stay 0, so the text has to be a full year-month-day.
TDateTime Day(const char* ymd) {
    unsigned y = 0, m = 0, d = 0;
    std::sscanf(ymd, "%u-%u-%u", &y, &m, &d);
    return BuildDate(static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(m),
                     static_cast<std::uint16_t>(d));
}

// Pads with zeros so the result has the same form as the dates in the tables. The braces widen the
// parts to the unsigned that %u needs and would not compile if a part could lose bits.
std::string Text(TDateTime day) {
    const DateParts p = SplitDate(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{p.year}, unsigned{p.month},
                  unsigned{p.day});
    return text;
}

// Days are compared as text so that a failed check prints dates a person can read instead of day
// numbers.
std::vector<std::string> Texts(const std::vector<TDateTime>& days) {
    std::vector<std::string> texts;
    for (const TDateTime day : days) texts.push_back(Text(day));
    return texts;
}

// Hour and text are fixed because the tests here depend on the day and the rule; days taken out
// and holidays are off unless asked for.
Series Make(const char* firstDay, const char* rule, std::vector<TDateTime> takenOut = {},
            bool skipHolidays = false) {
    return Series{firstDay, "14H", rule, skipHolidays, std::move(takenOut), "Action"};
}

// A refused rule fails the test but the function still has to return one, so it falls back on a
// plain daily rule that is accepted. The checks that follow then fail on their values without the
// variant throwing.
SeriesRule Ready(const Series& series) {
    auto made = SeriesRule::Make(series, kThisYear);
    if (auto* problem = std::get_if<std::string>(&made)) {
        ADD_FAILURE() << series.rule << ": " << *problem;
        return std::get<SeriesRule>(SeriesRule::Make(Make("26/01/01", "FREQ=DAILY"), kThisYear));
    }
    return std::move(std::get<SeriesRule>(made));
}

// An accepted rule gives a text that contains none of the expected messages, so the search in the
// caller fails and shows that the rule went through.
std::string Problem(const Series& series) {
    auto made = SeriesRule::Make(series, kThisYear);
    const auto* problem = std::get_if<std::string>(&made);
    return problem != nullptr ? *problem : std::string("(accepted)");
}

// Occurrences are dates: the machine's zone must not matter, even where the
// clocks change.
class SeriesDaysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The value is copied into a string before setenv is called, since that call may overwrite
        // or free what getenv points to.
        const char* tz = std::getenv("TZ");
        savedTz_ = tz != nullptr ? tz : "";
        hadTz_ = tz != nullptr;
        // Paris has a missing and a repeated hour each year, so a day worked out through local
        // time could slip at the change. tzset makes the C library take up the new value.
        setenv("TZ", "Europe/Paris", 1);
        tzset();
    }
    // The zone belongs to the whole process, so tests that run later would see Paris time if it
    // were not put back.
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            // A TZ that was not set is removed, not set to an empty text: the C library may read
            // an empty value as UTC, while none means the system's own zone.
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::string savedTz_;
    bool hadTz_ = false;
};

}  // namespace

TEST_F(SeriesDaysTest, RuleAndWindowGiveTheDays) {
    const std::string weekdays = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
    // The window selects days without moving the rule's origin. Every second Monday from 5 January
    // gives 19 January, 2 and 16 February, then 2 March, so a window opening on 10 February starts
    // at the 16th. In the same way COUNT=3 from the 5th covers the 5th, 12th and 19th, and a
    // window from the 13th finds the 19th alone. The year 90 has to be read as 1990: as 2090 it
    // would give nothing in 2026.
    const struct {
        Series series;
        const char* first;
        const char* last;
        std::vector<std::string> days;
    } cases[] = {
        // The nights the clocks change in Paris: no day moves or goes.
        {Make("26/03/28", "FREQ=DAILY"),
         "2026-03-27",
         "2026-03-31",
         {"2026-03-28", "2026-03-29", "2026-03-30", "2026-03-31"}},
        {Make("26/10/24", "FREQ=DAILY"),
         "2026-10-23",
         "2026-10-26",
         {"2026-10-24", "2026-10-25", "2026-10-26"}},
        {Make("26/03/22", "FREQ=WEEKLY;BYDAY=SU"),
         "2026-03-20",
         "2026-04-06",
         {"2026-03-22", "2026-03-29", "2026-04-05"}},
        // Working days, with and without the holidays (1, 5 and 8 May).
        {Make("26/04/27", weekdays.c_str()),
         "2026-04-27",
         "2026-05-10",
         {"2026-04-27", "2026-04-28", "2026-04-29", "2026-04-30", "2026-05-01", "2026-05-04",
          "2026-05-05", "2026-05-06", "2026-05-07", "2026-05-08"}},
        {Make("26/04/27", weekdays.c_str(), {}, true),
         "2026-04-27",
         "2026-05-10",
         {"2026-04-27", "2026-04-28", "2026-04-29", "2026-04-30", "2026-05-04", "2026-05-06",
          "2026-05-07"}},
        // Every other week keeps its beat when the window starts later.
        {Make("26/01/05", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO"),
         "2026-01-01",
         "2026-02-28",
         {"2026-01-05", "2026-01-19", "2026-02-02", "2026-02-16"}},
        {Make("26/01/05", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO"),
         "2026-02-10",
         "2026-03-10",
         {"2026-02-16", "2026-03-02"}},
        {Make("26/01/05", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH"),
         "2026-01-05",
         "2026-01-25",
         {"2026-01-05", "2026-01-08", "2026-01-19", "2026-01-22"}},
        // The 31st: months without one are skipped, with or without BYMONTHDAY.
        {Make("26/01/31", "FREQ=MONTHLY;BYMONTHDAY=31"),
         "2026-01-01",
         "2026-12-31",
         {"2026-01-31", "2026-03-31", "2026-05-31", "2026-07-31", "2026-08-31", "2026-10-31",
          "2026-12-31"}},
        {Make("26/01/31", "FREQ=MONTHLY"),
         "2026-01-01",
         "2026-06-30",
         {"2026-01-31", "2026-03-31", "2026-05-31"}},
        {Make("26/01/29", "FREQ=MONTHLY;BYMONTHDAY=29"),
         "2026-01-01",
         "2026-03-31",
         {"2026-01-29", "2026-03-29"}},
        // The 29th of February, every year it has one.
        {Make("28/02/29", "FREQ=YEARLY"),
         "2026-01-01",
         "2036-12-31",
         {"2028-02-29", "2032-02-29", "2036-02-29"}},
        {Make("26/01/19", "FREQ=MONTHLY;BYDAY=3MO"),
         "2026-01-01",
         "2026-04-30",
         {"2026-01-19", "2026-02-16", "2026-03-16", "2026-04-20"}},
        {Make("28/01/31", "FREQ=MONTHLY;BYMONTHDAY=-1"),
         "2028-01-01",
         "2028-04-30",
         {"2028-01-31", "2028-02-29", "2028-03-31", "2028-04-30"}},
        {Make("26/07/14", "FREQ=YEARLY"),
         "2025-01-01",
         "2028-12-31",
         {"2026-07-14", "2027-07-14", "2028-07-14"}},
        // UNTIL, as a date or a time (its day counts), COUNT, days taken out.
        {Make("26/01/05", "FREQ=WEEKLY;BYDAY=MO;UNTIL=20260126"),
         "2026-01-01",
         "2026-03-31",
         {"2026-01-05", "2026-01-12", "2026-01-19", "2026-01-26"}},
        {Make("26/01/05", "FREQ=WEEKLY;BYDAY=MO;UNTIL=20260126T000000Z"),
         "2026-01-01",
         "2026-03-31",
         {"2026-01-05", "2026-01-12", "2026-01-19", "2026-01-26"}},
        {Make("26/01/05", "FREQ=DAILY;COUNT=3"),
         "2026-01-01",
         "2026-01-31",
         {"2026-01-05", "2026-01-06", "2026-01-07"}},
        {Make("26/01/05", "FREQ=WEEKLY;BYDAY=MO;COUNT=3"),
         "2026-01-13",
         "2026-12-31",
         {"2026-01-19"}},
        {Make("26/01/05", "FREQ=WEEKLY;BYDAY=MO", {Day("2026-01-12"), Day("2026-01-26")}),
         "2026-01-01",
         "2026-01-31",
         {"2026-01-05", "2026-01-19"}},
        // A window before the first day, one of a single day, a first day long ago.
        {Make("26/01/05", "FREQ=DAILY"), "2025-12-01", "2026-01-04", {}},
        {Make("26/01/05", "FREQ=WEEKLY;BYDAY=MO"), "2026-06-01", "2026-06-01", {"2026-06-01"}},
        {Make("26/01/05", "FREQ=WEEKLY;BYDAY=MO"), "2026-06-02", "2026-06-02", {}},
        {Make("90/01/01", "FREQ=DAILY"),
         "2026-12-30",
         "2027-01-01",
         {"2026-12-30", "2026-12-31", "2027-01-01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series.firstDay + " " + c.series.rule + " " + c.first);
        const SeriesRule rule = Ready(c.series);
        const SeriesDays found = rule.daysIn(Day(c.first), Day(c.last));
        // These windows are short enough to be walked to the end, so the list is the full answer
        // and can be compared as a whole.
        EXPECT_FALSE(found.tooLong);
        EXPECT_EQ(Texts(found.days), c.days);
        // fallsOn answers for a single day and must agree with daysIn on each day of the expected
        // list.
        for (const std::string& day : c.days) EXPECT_TRUE(rule.fallsOn(Day(day.c_str())));
    }
}

TEST_F(SeriesDaysTest, ManyOccurrencesCostOnlyTheWindow) {
    // COUNT's last day is found once; a late window then walks only itself.
    const SeriesRule counted = Ready(Make("26/01/05", "FREQ=DAILY;COUNT=100000"));
    // The 100,000th day counted from 5 January 2026 is 20 October 2299, so a window running on to
    // the end of that year still stops there.
    EXPECT_EQ(Texts(counted.daysIn(Day("2299-10-19"), Day("2299-12-31")).days),
              (std::vector<std::string>{"2299-10-19", "2299-10-20"}));
    // A window longer than the steps allowed gives what it found, and says so.
    const SeriesRule daily = Ready(Make("26/01/05", "FREQ=DAILY"));
    // Some 555 years of daily occurrences, over 200,000 days, is more than one call will walk. The
    // flag tells the caller that the list is partial, and the days found so far are kept.
    const SeriesDays centuries = daily.daysIn(Day("2026-01-01"), Day("2580-12-31"));
    EXPECT_TRUE(centuries.tooLong);
    EXPECT_FALSE(centuries.days.empty());
    // The same rule answers for a year far from its first day, because the work depends on the
    // window's length and not on the distance. 2500 has 365 days: a century year is a leap year
    // when 400 divides it.
    EXPECT_EQ(daily.daysIn(Day("2500-01-01"), Day("2500-12-31")).days.size(), 365u);
}

TEST(SeriesRuleProblems, BadInputIsToldInFrench) {
    // The rows separate a first day that is not a date, a rule that cannot be read, one that would
    // come more than once a day, one that is readable but not supported, and one that falls on no
    // day. For the last: every 12 months from February looks for a 31st in Februaries, and every 4
    // years from 2026 gives 2030 and 2034, none of them leap years. A COUNT of 100001 is one past
    // the limit.
    const struct {
        const char* firstDay;
        const char* rule;
        const char* says;
    } cases[] = {
        {"26/02/29", "FREQ=YEARLY", "Le premier jour « 26/02/29 » n'est pas une date."},
        {"26/01/05", "FREQ=BOGUS", "La règle de répétition « FREQ=BOGUS » n'est pas comprise."},
        {"26/01/05", "FREQ=WEEKLY;BYDAY=XX", "n'est pas comprise"},
        {"26/01/05", "BYDAY=MO", "n'est pas comprise"},
        {"26/01/05", "FREQ=WEEKLY;BYMONTHDAY=3", "n'est pas prise en charge"},
        {"26/01/05", "FREQ=HOURLY",
         "Une répétition revient au plus une fois par jour, à son heure : la règle « "
         "FREQ=HOURLY » est refusée."},
        {"26/01/05", "FREQ=MINUTELY;INTERVAL=5", "au plus une fois par jour"},
        {"26/01/05", "FREQ=SECONDLY", "au plus une fois par jour"},
        {"26/01/05", "FREQ=DAILY;BYHOUR=9,10", "au plus une fois par jour"},
        // What libical would search for up to the year 2582 at each step.
        {"26/01/05", "FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=2",
         "La règle de répétition « FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=2 » n'est pas prise en "
         "charge."},
        {"26/01/05", "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30", "n'est pas prise en charge"},
        {"26/01/05", "FREQ=DAILY;INTERVAL=7;BYDAY=TU", "n'est pas prise en charge"},
        {"26/01/05", "FREQ=YEARLY;BYYEARDAY=100", "n'est pas prise en charge"},
        {"26/01/05", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=-1", "n'est pas prise en charge"},
        {"26/01/05", "FREQ=YEARLY;BYDAY=20MO", "n'est pas prise en charge"},
        // Rules that never fall on a day: found once, quickly.
        {"26/02/01", "FREQ=MONTHLY;INTERVAL=12;BYMONTHDAY=31",
         "Cette répétition ne tombe sur aucun jour (règle « FREQ=MONTHLY;INTERVAL=12;BYMONTHDAY=31 "
         "»)."},
        {"26/01/05", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "ne tombe sur aucun jour"},
        {"26/01/01", "FREQ=YEARLY;INTERVAL=4;BYMONTH=2;BYMONTHDAY=29", "ne tombe sur aucun jour"},
        {"26/01/05", "FREQ=WEEKLY;BYDAY=MO;UNTIL=20251231", "ne tombe sur aucun jour"},
        {"26/01/05", "FREQ=DAILY;COUNT=100001", "au plus 100 000 fois"},
    };
    for (const auto& c : cases) {
        const std::string problem = Problem(Make(c.firstDay, c.rule));
        // Looks for the expected text inside the message, so a row may give the whole sentence or
        // the part that tells one refusal from another.
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.rule << ": " << problem;
    }
}

TEST(SeriesWords, DescribesEachKind) {
    // What the rule leaves out comes from the first day: FREQ=WEEKLY from 5 January 2026 is
    // "chaque lundi", and FREQ=MONTHLY from the 15th is "le 15". An interval of two is spelled out
    // while three is a figure, and de becomes d' before avril. FREQ=YEARLY;BYMONTHDAY=1 means the
    // first of each month, not once a year, and is shown as the rule itself.
    const struct {
        Series series;
        const char* words;
    } cases[] = {
        {Make("26/01/05", "FREQ=WEEKLY;BYDAY=MO;UNTIL=20270131"),
         "↻ chaque lundi jusqu'au 31/01/2027"},
        {Make("26/01/05", "FREQ=WEEKLY"), "↻ chaque lundi"},
        {Make("26/01/05", "FREQ=WEEKLY;BYDAY=MO,WE,FR"), "↻ chaque lundi, mercredi et vendredi"},
        {Make("26/01/05", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH"),
         "↻ toutes les deux semaines, le lundi et le jeudi"},
        {Make("26/01/05", "FREQ=DAILY"), "↻ tous les jours"},
        {Make("26/01/05", "FREQ=DAILY;COUNT=10"), "↻ tous les jours, 10 fois"},
        {Make("26/01/05", "FREQ=DAILY;INTERVAL=3"), "↻ tous les 3 jours"},
        {Make("26/01/05", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", {}, true),
         "↻ du lundi au vendredi sauf jours fériés"},
        {Make("26/01/05", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR"), "↻ du lundi au vendredi"},
        {Make("26/01/19", "FREQ=MONTHLY;BYDAY=3MO"), "↻ le 3e lundi de chaque mois"},
        {Make("26/01/02", "FREQ=MONTHLY;BYDAY=1FR"), "↻ le 1er vendredi de chaque mois"},
        {Make("26/01/30", "FREQ=MONTHLY;BYDAY=-1FR"), "↻ le dernier vendredi de chaque mois"},
        {Make("26/01/15", "FREQ=MONTHLY"), "↻ le 15 de chaque mois"},
        {Make("26/01/01", "FREQ=MONTHLY;BYMONTHDAY=1"), "↻ le 1er de chaque mois"},
        {Make("26/01/31", "FREQ=MONTHLY;BYMONTHDAY=-1"), "↻ le dernier jour de chaque mois"},
        {Make("26/01/10", "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=10"), "↻ le 10, tous les 3 mois"},
        {Make("26/07/14", "FREQ=YEARLY"), "↻ chaque année le 14 juillet"},
        {Make("26/12/25", "FREQ=YEARLY;UNTIL=20301225"),
         "↻ chaque année le 25 décembre jusqu'au 25/12/2030"},
        {Make("27/01/01", "FREQ=YEARLY;INTERVAL=2"), "↻ tous les deux ans le 1er janvier"},
        {Make("26/11/26", "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH"),
         "↻ le 4e jeudi de novembre, chaque année"},
        {Make("26/04/06", "FREQ=YEARLY;BYMONTH=4;BYDAY=1MO"),
         "↻ le 1er lundi d'avril, chaque année"},
        {Make("26/01/01", "FREQ=YEARLY;BYMONTHDAY=1"),
         "↻ selon la règle « FREQ=YEARLY;BYMONTHDAY=1 »"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeSeries(Ready(c.series)), c.words) << c.series.rule;
    }
}

TEST(SeriesWords, SaysWhenSomeMonthsLackTheDay) {
    // The notice concerns days that some months or years lack. Counting 29 back from the end finds
    // nothing in a February of 28 days, and 30 March 2026 is a fifth Monday, which many months do
    // not have. The 28th and the last day exist in every month, and a yearly 31 January exists
    // every year, so those rows expect no notice.
    const struct {
        Series series;
        const char* notice;  // nullptr: none
    } cases[] = {
        {Make("26/01/31", "FREQ=MONTHLY;BYMONTHDAY=31"),
         "certains mois n'ont pas de 31 : ils sont sautés"},
        {Make("26/01/30", "FREQ=MONTHLY"), "certains mois n'ont pas de 30 : ils sont sautés"},
        {Make("26/01/29", "FREQ=MONTHLY;BYMONTHDAY=-29"),
         "certains mois n'ont pas de 29 : ils sont sautés"},
        {Make("26/03/30", "FREQ=MONTHLY;BYDAY=5MO"),
         "certains mois n'ont pas de 5e lundi : ils sont sautés"},
        {Make("28/02/29", "FREQ=YEARLY"),
         "certaines années n'ont pas de 29 février : elles sont sautées"},
        {Make("26/01/28", "FREQ=MONTHLY"), nullptr},
        {Make("26/01/31", "FREQ=MONTHLY;BYMONTHDAY=-1"), nullptr},
        {Make("26/01/19", "FREQ=MONTHLY;BYDAY=3MO"), nullptr},
        {Make("26/01/31", "FREQ=YEARLY"), nullptr},
        {Make("26/01/31", "FREQ=DAILY"), nullptr},
    };
    for (const auto& c : cases) {
        const auto notice = MissingDayNotice(Ready(c.series));
        if (c.notice == nullptr) {
            // The fallback text is empty so that the failure message can be built without reading
            // an absent value.
            EXPECT_FALSE(notice) << c.series.rule << ": " << notice.value_or("");
        } else {
            // A missing notice becomes "(none)" and fails as an ordinary mismatch that shows both
            // texts, where value() would throw and end the test before the remaining rows.
            EXPECT_EQ(notice.value_or("(none)"), c.notice) << c.series.rule;
        }
    }
}
