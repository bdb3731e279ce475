// Series through iCalendar: exported as one repeated event with its
// overrides, imported back as the same series; repeated events of other
// programs read as series when a series can say them, expanded otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "InterchangeFixture.h"
#include "core/AgendaRecord.h"
#include "interchange/IcalPointers.h"
#include "interchange/SeriesRule.h"

namespace {

// Runs series through AgendaToIcs and PlanImport and checks that the two agree with each other and
// with SeriesRule. Helpers read series lines, build settings and calendar text, and reduce a
// series or an import plan to a set of days and hours, so that a rule and a list of single records
// can be compared. Tests either export and import the same text or feed in events written by hand,
// then look at the plan's series, added records and skip reasons. The constant is the year
// SeriesRule::Make is given beside a line's two-digit year.
constexpr int kThisYear = 2026;

// Takes plain ints so that literals and a planned record's fields both fit; the casts make the
// narrowing to BuildDate's 16-bit parts explicit.
TDateTime Day(int y, int m, int d) {
    return BuildDate(static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(m),
                     static_cast<std::uint16_t>(d));
}

// A line that does not parse is reported with EXPECT, since ASSERT cannot be used in a function
// that returns a value. The empty Series handed back then lets the calling test run on to its own
// checks.
Series SeriesOf(const std::string& line) {
    const std::optional<Series> series = ParseSeriesLine(line);
    EXPECT_TRUE(series.has_value()) << line;
    return series.value_or(Series{});
}

// The settings keep the address of the caller's vector, not a copy: the vector must outlive each
// use of the settings, which is why the tests hold it in a named variable.
ImportSettings ImportWith(const std::vector<Series>& series) {
    ImportSettings settings = ParisImport();
    settings.series = &series;
    return settings;
}

std::string Export(const std::vector<std::string>& records, const std::vector<Series>& series) {
    return AgendaToIcs(ListOf(records), ParisExport(), series).text;
}

// What libical's own parser finds wrong in the text.
int ParseErrors(const std::string& text) {
    // The smart pointer frees the parsed tree on both returns. Text that gives no component at all
    // yields -1, so a check for 0 errors fails on it too instead of passing for want of anything
    // to count.
    const IcalComponentPtr calendar(icalparser_parse_string(text.c_str()));
    if (!calendar) return -1;
    return icalcomponent_count_errors(calendar.get());
}

// Counts in the raw text, where long lines are folded: a piece that a fold cuts in two is not
// found, so look for short ones. The search resumes one character on, so overlapping matches would
// each count.
std::size_t Occurrences(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// The export as a reader that knows nothing of Calepin's own line sees it.
std::string WithoutOwnLines(std::string text) {
    for (std::size_t at; (at = text.find("X-CALEPIN-SERIES:")) != std::string::npos;) {
        // iCalendar folds a long line as CRLF plus a space, so the property ends at the first CRLF
        // not followed by a space. For "X-CALEPIN-SERIES:ab\r\n cd\r\nSUMMARY" the end moves from
        // the CRLF after ab to the one after cd. Stopping at the first would leave " cd" to be
        // read as part of the line before.
        std::size_t end = text.find("\r\n", at);
        while (end + 2 < text.size() && text[end + 2] == ' ') end = text.find("\r\n", end + 2);
        // The two extra characters take the closing CRLF away as well; otherwise an empty line
        // would stay in the calendar.
        text.erase(at, end + 2 - at);
    }
    return text;
}

// Reads the rule and writes it again through libical, which puts the parts in its own order:
// "FREQ=WEEKLY;BYDAY=MO;UNTIL=20270131" comes out with UNTIL before BYDAY. Rules that differ by
// order alone then compare equal. The _r call returns memory the caller owns, hence the smart
// pointer.
std::string RuleNormalised(const std::string& rule) {
    icalrecurrencetype parsed = icalrecurrencetype_from_string(rule.c_str());
    const IcalStringPtr text(icalrecurrencetype_as_string_r(&parsed));
    return text ? text.get() : "";
}

// Day and hour of each occurrence from 2026 to the import window's end.
std::set<std::pair<TDateTime, int>> DaysOf(const Series& series) {
    std::set<std::pair<TDateTime, int>> days;
    // Make returns either a rule or the text of its problem. A problem fails the test here and
    // gives an empty set, so the caller's comparison still runs.
    auto made = SeriesRule::Make(series, kThisYear);
    const auto* rule = std::get_if<SeriesRule>(&made);
    if (rule == nullptr) {
        ADD_FAILURE() << std::get<std::string>(made);
        return days;
    }
    for (const TDateTime day : rule->daysIn(Day(2026, 1, 1), Day(2028, 12, 15)).days)
        days.emplace(day, SeriesHour(series));
    return days;
}

// Joins the days of the planned series with those of the single records, so a repeated event gives
// the same set whether the import kept its rule or expanded it. A day and hour present in both
// counts once.
std::set<std::pair<TDateTime, int>> DaysOf(const ImportPlan& plan) {
    std::set<std::pair<TDateTime, int>> days;
    for (const PlannedSeries& series : plan.series) {
        const auto more = DaysOf(series.series);
        days.insert(more.begin(), more.end());
    }
    for (const PlannedRecord& record : plan.added) {
        const TDateTime day = Day(record.year, record.month, record.day);
        // Records may start before 2026, but the days of a series are computed from 1 January
        // 2026; earlier ones are dropped so that both sides cover the same span.
        if (day >= Day(2026, 1, 1)) days.emplace(day, record.hour);
    }
    return days;
}

// The line is both the input and the expected output, compared character for character, so it must
// be spelled as the import composes it, down to the two spaces before a one-digit hour.
struct RoundTrip {
    const char* line;
    bool plainRule;  // another reader gets the same series from the rule alone
    // The first day's hour does not exist: readers take the hour after.
    bool skippedHour = false;
};

// Texts are in the agenda's single-byte encoding, with é as \xe9. The string broken after l'\xe9
// must stay broken: a hex escape takes in the hex digits that follow, so the d of "diteur" would
// become part of it. In the line with two days taken out, 12 January 2026 is a Monday and 5
// February a Thursday, both days its rule falls on.
const RoundTrip kKinds[] = {
    {"26/01/05 14H FREQ=DAILY - Tous les jours", true},
    {"26/01/05  9H FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR FERIES Bureau", false},
    {"26/01/05 14H FREQ=WEEKLY;BYDAY=MO,TH 20260112,20260205 R\xe9union", true},
    {"26/01/05 14H FREQ=WEEKLY;INTERVAL=2;BYDAY=MO - Quinzaine", true},
    {"26/01/31 10H FREQ=MONTHLY;BYMONTHDAY=31 - Loyer", true},
    {"26/01/19 18H FREQ=MONTHLY;BYDAY=3MO - Club", true},
    {"26/01/31  8H FREQ=MONTHLY;BYMONTHDAY=-1 - Relev\xe9", true},
    {"28/02/29  7H FREQ=YEARLY - Anniversaire", true},
    {"26/01/05 14H FREQ=WEEKLY;UNTIL=20270131;BYDAY=MO - Jusqu'en janvier", true},
    {"26/01/05 14H FREQ=WEEKLY;BYDAY=MO;UNTIL=20270131 - Ordre de l'\xe9"
     "diteur",
     true},
    {"26/01/05 20H FREQ=DAILY;COUNT=10 - Dix fois", true},
    {"26/01/09 14H FREQ=WEEKLY;BYDAY=FR - 14h30 Dentiste", true},
    // The night the clocks go forward, 2H does not exist: written in UTC.
    {"26/03/29  2H FREQ=DAILY;COUNT=3 - Nuit", false, true},
    // 24H: midnight after the day, its weekday or day number moved with it;
    // a 31st at 24H has no rule a day later, so its days go as RDATEs.
    {"26/01/04 24H FREQ=WEEKLY;BYDAY=SU - Sauvegarde", false},
    {"26/01/05 24H FREQ=MONTHLY;BYMONTHDAY=5 - Minuit le 5", false},
    {"26/01/31 24H FREQ=MONTHLY;BYMONTHDAY=31 20260331 Cl\xf4ture", false},
};

// Each exported text is imported three times: into an empty agenda, where the same line must come
// back; with the series already held, where it must be skipped; and without the program's own
// property, where the standard properties have to carry the days.
TEST(SeriesIcs, EachKindOfSeriesComesBackTheSame) {
    for (const RoundTrip& kind : kKinds) {
        SCOPED_TRACE(kind.line);
        const Series series = SeriesOf(kind.line);
        const IcsDocument document = AgendaToIcs(AgendaList("fr"), ParisExport(), {series});
        EXPECT_EQ(document.series, 1u);
        EXPECT_EQ(ParseErrors(document.text), 0) << document.text;
        EXPECT_EQ(Occurrences(document.text, "BEGIN:VEVENT"), 1u);

        const ImportPlan plan = PlanImport(document.text, "s.ics", AgendaList("fr"), ParisImport());
        EXPECT_EQ(SeriesLines(plan), std::vector<std::string>{kind.line});
        EXPECT_TRUE(plan.added.empty());
        EXPECT_TRUE(plan.skipped.empty());

        const std::vector<Series> held{series};
        const ImportPlan again =
            PlanImport(document.text, "s.ics", AgendaList("fr"), ImportWith(held));
        EXPECT_TRUE(again.series.empty());
        EXPECT_TRUE(again.added.empty());
        ASSERT_EQ(again.skipped.size(), 1u);
        EXPECT_EQ(again.skipped[0].reason, "répétition déjà dans l'agenda");

        // Another reader: the rule, EXDATEs and RDATEs alone give the same days.
        const ImportPlan other =
            PlanImport(WithoutOwnLines(document.text), "s.ics", AgendaList("fr"), ParisImport());
        auto days = DaysOf(series);
        if (kind.skippedHour) {
            // The set is in date order, so its first element is the day whose hour is missing: 29
            // March 2026 at 2H is expected at 3H, while the 30th and 31st stay at 2H. The pair is
            // copied before the erase, which would leave a reference to it dangling.
            const auto first = *days.begin();
            days.erase(days.begin());
            days.emplace(first.first, first.second + 1);
        }
        EXPECT_EQ(DaysOf(other), days);
        if (kind.plainRule) {
            // Has to stop the test on failure, since the next line reads the first element.
            ASSERT_EQ(other.series.size(), 1u);
            Series read = other.series[0].series;
            Series wanted = series;
            // The foreign reader's rule has been through libical, so the wanted one goes through
            // it too, and its days out are put in date order, before the two lines are compared as
            // text.
            wanted.rule = RuleNormalised(wanted.rule);
            std::sort(wanted.takenOut.begin(), wanted.takenOut.end());
            EXPECT_EQ(ComposeSeriesLine(read), ComposeSeriesLine(wanted));
        }
    }
}

// The same first day, hour and text, two rules: two events, two series.
TEST(SeriesIcs, TwoSeriesOfOneStartStayTwo) {
    // Both start on Monday 5 January at 14H with the same text, so a UID made from those alone
    // would be shared, and a reader would take the two events for one.
    const std::vector<Series> both = {SeriesOf("26/01/05 14H FREQ=WEEKLY;BYDAY=MO - Cours"),
                                      SeriesOf("26/01/05 14H FREQ=MONTHLY - Cours")};
    const std::string text = Export({}, both);
    std::set<std::string> uids;
    // Steps over the four characters of "UID:" after each find. The set merges equal values, so
    // two events under one UID would leave a size of 1.
    for (std::size_t at = 0; (at = text.find("UID:", at)) != std::string::npos; at += 4) {
        uids.insert(text.substr(at, text.find("\r\n", at) - at));
    }
    EXPECT_EQ(uids.size(), 2u);
    const ImportPlan plan = PlanImport(text, "s.ics", AgendaList("fr"), ParisImport());
    EXPECT_EQ(SeriesLines(plan),
              (std::vector<std::string>{ComposeSeriesLine(both[0]), ComposeSeriesLine(both[1])}));
}

// A side-file line no series can say is left out of the export, and counted.
TEST(SeriesIcs, SeriesThatCannotBeSaidAreCountedOut) {
    // SeriesOf accepts the hourly line, as it has the right shape; it is the export that finds its
    // rule unusable, leaves it out and counts it apart from the weekly one.
    const IcsDocument document = AgendaToIcs(ListOf({"26/03/12 14H  Dentiste"}), ParisExport(),
                                             {SeriesOf("26/01/05 14H FREQ=HOURLY - Trop souvent"),
                                              SeriesOf("26/01/05 14H FREQ=WEEKLY - Cours")});
    EXPECT_EQ(document.series, 1u);
    EXPECT_EQ(document.seriesLeftOut, 1u);
    EXPECT_EQ(ExportConfirmation(document, "a.ics"),
              "1 enregistrement et 1 répétition exportés dans « a.ics ». 1 répétition illisible "
              "laissée de côté.");
}

TEST(SeriesIcs, HolidaysAreTakenOutUpToTenYearsAhead) {
    // 1 January 2026 is itself a holiday, so even the first occurrence needs an EXDATE. Each date
    // is looked for right after the property name and zone, so each must have a property of its
    // own.
    const std::string text = Export({}, {SeriesOf("26/01/01  9H FREQ=DAILY FERIES Ouverture")});
    for (const char* day : {"20260101", "20260501", "20261225", "20361225"}) {
        EXPECT_NE(text.find(std::string("EXDATE;TZID=Europe/Paris:") + day + "T090000"),
                  std::string::npos)
            << day;
    }
    // Christmas 2036 is still written and New Year 2037 is not, which fixes where the list ends.
    // An ordinary day such as 2 January 2026 must not appear either.
    EXPECT_EQ(text.find("20370101T090000"), std::string::npos);
    EXPECT_EQ(text.find("20260102T090000"), std::string::npos);
}

TEST(SeriesIcs, RecordsAtOccurrencesAreItsOverridesAndNothingIsWrittenTwice) {
    // Mondays at 14H from 5 January 2026. The 12th and 19th are Mondays, so a record at 14H there
    // stands for the occurrence; the same Monday at 15H and Tuesday the 20th remain events of
    // their own.
    const Series series = SeriesOf("26/01/05 14H FREQ=WEEKLY;BYDAY=MO - R\xe9union");
    const std::vector<std::string> records = {
        "26/01/12 14HV R\xe9union",              // acknowledged
        "26/01/19 14H  R\xe9union en salle B",   // changed
        "26/01/19 15H  Apr\xe8s la r\xe9union",  // not at its hour
        "26/01/20 14H  Mardi",                   // not one of its days
    };
    const IcsDocument document = AgendaToIcs(ListOf(records), ParisExport(), {series});
    const std::string& text = document.text;
    EXPECT_EQ(ParseErrors(text), 0) << text;
    EXPECT_EQ(document.exported, 4u);
    // One event for the series and one for each of the four records; the exported count above
    // leaves the series out.
    EXPECT_EQ(Occurrences(text, "BEGIN:VEVENT"), 5u);
    EXPECT_EQ(Occurrences(text, "RECURRENCE-ID"), 2u);
    EXPECT_NE(text.find("RECURRENCE-ID;TZID=Europe/Paris:20260112T140000"), std::string::npos);
    EXPECT_NE(text.find("RECURRENCE-ID;TZID=Europe/Paris:20260119T140000"), std::string::npos);
    // The series, its override acknowledged and its other override: one UID.
    const std::size_t uid = text.find("UID:");
    // Takes the first UID in the text, so it counts on the series' event being written ahead of
    // the records. The CRLF added in the next check keeps a longer UID with the same beginning
    // from being counted.
    const std::string seriesUid = text.substr(uid, text.find("\r\n", uid) - uid);
    EXPECT_EQ(Occurrences(text, seriesUid + "\r\n"), 3u);
    EXPECT_EQ(Occurrences(text, "SUMMARY:Réunion\r\n"), 2u);  // the series and the 12th
    for (const char* summary :
         {"SUMMARY:Réunion en salle B\r\n", "SUMMARY:Après la réunion\r\n", "SUMMARY:Mardi\r\n"}) {
        EXPECT_EQ(Occurrences(text, summary), 1u) << summary;
    }
    // Alarms: the series and the records not acknowledged.
    EXPECT_EQ(Occurrences(text, "BEGIN:VALARM"), 4u);

    // In an empty agenda all four records come back, the two overrides included, but not the
    // acknowledgement: the V of "14HV" returns as a space. Both lists are sorted because the order
    // of the added lines is not what is tested.
    const ImportPlan fresh = PlanImport(text, "s.ics", AgendaList("fr"), ParisImport());
    EXPECT_EQ(SeriesLines(fresh), std::vector<std::string>{ComposeSeriesLine(series)});
    std::vector<std::string> unacknowledged;
    for (const std::string& line : records) unacknowledged.push_back(WithDoneFlag(line, ' '));
    std::vector<std::string> added = AddedLines(fresh);
    std::sort(added.begin(), added.end());
    std::sort(unacknowledged.begin(), unacknowledged.end());
    EXPECT_EQ(added, unacknowledged);

    const std::vector<Series> held{series};
    const ImportPlan again = PlanImport(text, "s.ics", ListOf(records), ImportWith(held));
    EXPECT_TRUE(again.series.empty());
    EXPECT_TRUE(again.added.empty());
}

std::string Calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Fixture//FR\r\n" + events +
           "END:VCALENDAR\r\n";
}

// The properties must end in CRLF, since SUMMARY follows them directly. Two events given the same
// uid, one with a RECURRENCE-ID, form a repeated event and its override.
std::string Event(const std::string& uid, const std::string& properties,
                  const std::string& summary = "X") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T120000Z\r\n" + properties +
           "SUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

TEST(SeriesIcs, OtherProgramsRepeatedEventsAreSeriesWhenOneCanSayThem) {
    // 4 January 2027 is a Monday and Paris is then an hour ahead of UTC. An UNTIL of 08:00Z on
    // Monday 1 February is thus 9:00 there and keeps that day, while 07:59Z is 8:59 and makes 31
    // January the last day.
    const std::string paris = "DTSTART;TZID=Europe/Paris:20270104T090000\r\n";
    const struct {
        const char* name;
        std::string events;
        std::vector<std::string> series;
        const char* skipped;  // a reason listed, or nothing
        bool expanded;        // records over the window instead
    } cases[] = {
        // UNTIL's instant: the last day whose hour comes at or before it.
        {"until after the hour",
         Event("a", paris + "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20270201T080000Z\r\n"),
         {"27/01/04  9H FREQ=WEEKLY;UNTIL=20270201;BYDAY=MO - X"},
         nullptr,
         false},
        {"until before the hour",
         Event("a", paris + "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20270201T075900Z\r\n"),
         {"27/01/04  9H FREQ=WEEKLY;UNTIL=20270131;BYDAY=MO - X"},
         nullptr,
         false},
        {"all day, last day of the month",
         Event("a", "DTSTART;VALUE=DATE:20270131\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n"),
         {"27/01/31  7H FREQ=MONTHLY;BYMONTHDAY=-1 - X"},
         nullptr,
         false},
        {"floating, with an EXDATE",
         Event("a", "DTSTART:20270104T183000\r\nRRULE:FREQ=DAILY\r\nEXDATE:20270106T183000\r\n"),
         {"27/01/04 18H FREQ=DAILY 20270106 18h30 X"},
         nullptr,
         false},
        {"COUNT at the bound",
         Event("a", paris + "RRULE:FREQ=DAILY;COUNT=100000\r\n"),
         {"27/01/04  9H FREQ=DAILY;COUNT=100000 - X"},
         nullptr,
         false},
        // A cancelled override takes its day out of the series.
        {"cancelled occurrence",
         Event("a", paris + "RRULE:FREQ=WEEKLY\r\n") +
             Event("a", "RECURRENCE-ID;TZID=Europe/Paris:20270111T090000\r\n" + paris +
                            "STATUS:CANCELLED\r\n"),
         {"27/01/04  9H FREQ=WEEKLY 20270111 X"},
         "annulé",
         false},
        {"beyond the COUNT bound",
         Event("a", paris + "RRULE:FREQ=DAILY;COUNT=100001\r\n"),
         {},
         nullptr,
         true},
        // Records every hour of the window, as before; the hour the clocks
        // show twice comes once.
        {"every hour", Event("a", paris + "RRULE:FREQ=HOURLY\r\n"), {}, "en double", true},
        {"every minute",
         Event("a", paris + "RRULE:FREQ=MINUTELY\r\n"),
         {},
         "se répète plus de",
         false},
        {"refused by libical",
         Event("a", paris + "RRULE:FREQ=SOMETIMES\r\n"),
         {},
         "règle de répétition illisible",
         false},
        {"never falls",
         Event("a", paris + "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\n"),
         {},
         "aucune occurrence",
         false},
        // Not one hour here: New York's clocks change on other days.
        {"another zone",
         Event("a", "DTSTART;TZID=America/New_York:20270104T090000\r\nRRULE:FREQ=WEEKLY\r\n"),
         {},
         nullptr,
         true},
        {"midnight",
         Event("a", "DTSTART;TZID=Europe/Paris:20270105T000000\r\nRRULE:FREQ=WEEKLY\r\n"),
         {},
         nullptr,
         true},
        {"two rules",
         Event("a", paris + "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=15\r\n"),
         {},
         nullptr,
         true},
        {"extra dates",
         Event("a", paris + "RRULE:FREQ=WEEKLY\r\nRDATE:20270106T090000Z\r\n"),
         {},
         nullptr,
         true},
        {"a century away",
         Event("a", "DTSTART:19500104T090000\r\nRRULE:FREQ=YEARLY\r\n"),
         {},
         nullptr,
         true},
        {"several days each time",
         Event("a",
               "DTSTART;VALUE=DATE:20270104\r\nDTEND;VALUE=DATE:20270106\r\n"
               "RRULE:FREQ=WEEKLY\r\n"),
         {},
         nullptr,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportPlan plan =
            PlanImport(Calendar(c.events), "o.ics", AgendaList("fr"), ParisImport());
        EXPECT_EQ(SeriesLines(plan), c.series);
        if (c.skipped != nullptr) {
            ASSERT_FALSE(plan.skipped.empty());
            // Each skipped event must carry the expected reason, so an unrelated refusal cannot
            // hide behind it.
            for (const SkippedEvent& skipped : plan.skipped) {
                EXPECT_NE(skipped.reason.find(c.skipped), std::string::npos) << skipped.reason;
            }
        } else {
            // The message is evaluated on failure alone, when the list has at least one element to
            // read.
            EXPECT_TRUE(plan.skipped.empty()) << plan.skipped[0].reason;
        }
        EXPECT_EQ(!plan.added.empty(), c.expanded);
        if (!c.series.empty()) {
            EXPECT_FALSE(plan.hasRecurrence);  // no window to tell of
        }
    }
}

// Finding a COUNT's last day costs a step per occurrence: the file's bound
// applies, and the events past it are expanded over the window as before.
TEST(SeriesIcs, LongCountsShareTheFilesBoundedWork) {
    // Fifteen events of 100,000 occurrences would take 1.5 million steps. Each gets its own UID
    // and summary, so that none passes for a duplicate or an override of another.
    std::string events;
    for (int i = 0; i < 15; ++i) {
        const std::string n = std::to_string(i);
        events += Event(std::string("c").append(n),
                        "DTSTART;TZID=Europe/Paris:20270104T090000\r\n"
                        "RRULE:FREQ=DAILY;COUNT=100000\r\n",
                        std::string("C").append(n));
    }
    const ImportPlan plan = PlanImport(Calendar(events), "c.ics", AgendaList("fr"), ParisImport());
    EXPECT_GE(plan.series.size(), 5u);
    EXPECT_LT(plan.series.size(), 10u);
    EXPECT_TRUE(plan.hasRecurrence);
    // The events not kept as series repeat on the same days, so each adds the same number of
    // records and the total divides evenly among them. With 5 to 9 series kept, 6 to 10 events
    // share it; a remainder would mean one was cut short.
    EXPECT_EQ(plan.added.size() % (15 - plan.series.size()), 0u);
    EXPECT_TRUE(plan.skipped.empty());
}

}  // namespace
