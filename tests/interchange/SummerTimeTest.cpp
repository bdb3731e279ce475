// Local times on the nights clocks change, as RFC 5545 reads them: a time the
// clocks skip takes the offset from before the change, a time they show twice
// is its first occurrence; in a zone libical knows, in one the file defines
// under the same or its own name, single or repeated. Records are in Paris.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "InterchangeFixture.h"

namespace {

// European and American rules, as a file would define them.
std::string ZoneDefinition(const std::string& name, bool american) {
    const std::string standard = american ? "-0500" : "+0100";
    const std::string summer = american ? "-0400" : "+0200";
    const auto part = [](const char* kind, const char* start, const char* rule,
                         const std::string& from, const std::string& to) {
        return std::string("BEGIN:") + kind + "\r\nDTSTART:" + start + "\r\nRRULE:FREQ=YEARLY;" +
               rule + "\r\nTZOFFSETFROM:" + from + "\r\nTZOFFSETTO:" + to + "\r\nEND:" + kind +
               "\r\n";
    };
    return "BEGIN:VTIMEZONE\r\nTZID:" + name + "\r\n" +
           (american
                ? part("DAYLIGHT", "19700308T020000", "BYMONTH=3;BYDAY=2SU", standard, summer) +
                      part("STANDARD", "19701101T020000", "BYMONTH=11;BYDAY=1SU", summer, standard)
                : part("DAYLIGHT", "19700329T020000", "BYMONTH=3;BYDAY=-1SU", standard, summer) +
                      part("STANDARD", "19701025T030000", "BYMONTH=10;BYDAY=-1SU", summer,
                           standard)) +
           "END:VTIMEZONE\r\n";
}

struct SummerTimeCase {
    const char* what;
    const char* zone;        // the TZID
    const char* definition;  // "": libical's own; "eu"/"us": in the file
    const char* start;       // DTSTART's local time
    const char* rule;        // RRULE or ""
    std::vector<std::string> lines;
};

const std::vector<SummerTimeCase> kCases = {
    // Paris, 28 March 2027: 02:00 to 03:00 skipped; 31 October: 02:00-03:00 twice.
    {"Paris gap", "Europe/Paris", "", "20270328T023000", "", {"27/03/28  3H  3h30 E"}},
    {"Paris gap, zone in file",
     "Europe/Paris",
     "eu",
     "20270328T023000",
     "",
     {"27/03/28  3H  3h30 E"}},
    {"own zone gap", "Heure maison", "eu", "20270328T023000", "", {"27/03/28  3H  3h30 E"}},
    {"Paris twice", "Europe/Paris", "", "20271031T023000", "", {"27/10/31  2H  2h30 E"}},
    {"Paris daily over the gap",
     "Europe/Paris",
     "",
     "20270327T023000",
     "FREQ=DAILY;COUNT=3",
     {"27/03/27  2H  2h30 E", "27/03/28  3H  3h30 E", "27/03/29  2H  2h30 E"}},
    {"own zone weekly over the gap",
     "Heure maison",
     "eu",
     "20270321T023000",
     "FREQ=WEEKLY;COUNT=3",
     {"27/03/21  2H  2h30 E", "27/03/28  3H  3h30 E", "27/04/04  2H  2h30 E"}},
    // New York, 14 March 2027: 02:00 to 03:00 skipped (07:30 UTC, Paris still
    // on winter time); 7 November: 01:00-02:00 twice, the first at 05:30 UTC.
    {"New York gap", "America/New_York", "", "20270314T023000", "", {"27/03/14  8H  8h30 E"}},
    {"New York gap, own zone", "Est maison", "us", "20270314T023000", "", {"27/03/14  8H  8h30 E"}},
    {"New York twice", "America/New_York", "", "20271107T013000", "", {"27/11/07  6H  6h30 E"}},
    {"New York twice, zone in file",
     "America/New_York",
     "us",
     "20271107T013000",
     "",
     {"27/11/07  6H  6h30 E"}},
    {"New York twice, own zone",
     "Est maison",
     "us",
     "20271107T013000",
     "",
     {"27/11/07  6H  6h30 E"}},
    {"New York weekly over the gap",
     "America/New_York",
     "",
     "20270307T023000",
     "FREQ=WEEKLY;COUNT=3",
     {"27/03/07  8H  8h30 E", "27/03/14  8H  8h30 E", "27/03/21  7H  7h30 E"}},
    {"New York daily over the repeat",
     "Est maison",
     "us",
     "20271106T013000",
     "FREQ=DAILY;COUNT=3",
     {"27/11/06  6H  6h30 E", "27/11/07  6H  6h30 E", "27/11/08  7H  7h30 E"}},
};

std::string CalendarOf(const SummerTimeCase& c) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Fixture//FR\r\n";
    if (*c.definition != '\0') text += ZoneDefinition(c.zone, std::string(c.definition) == "us");
    text += "BEGIN:VEVENT\r\nUID:e@test\r\nDTSTAMP:20261201T120000Z\r\nDTSTART;TZID=";
    text += std::string(c.zone) + ":" + c.start + "\r\n";
    if (*c.rule != '\0') text += std::string("RRULE:") + c.rule + "\r\n";
    return text + "SUMMARY:E\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class SummerTime : public testing::Test {
  protected:
    // Nothing may hang on the machine's own zone.
    static void SetUpTestSuite() {
        setenv("TZ", "Pacific/Auckland", 1);
        tzset();
    }
};

TEST_F(SummerTime, ImportReadsLocalTimesAsTheRfcDoes) {
    for (const SummerTimeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const ImportPlan plan = PlanImport(CalendarOf(c), "e.ics", AgendaList("fr"), ParisImport());
        EXPECT_EQ(AddedLines(plan), c.lines);
    }
}

TEST_F(SummerTime, ExportWritesSkippedAndRepeatedHoursInUtc) {
    const struct {
        const char* record;
        const char* start;
    } cases[] = {
        {"27/03/28  2H  Saut", "DTSTART:20270328T010000Z"},    // read as 03:00 summer time
        {"27/10/31  2H  Double", "DTSTART:20271031T000000Z"},  // the first 02:00
        {"27/03/28  3H  Juste apr\xe8s", "DTSTART;TZID=Europe/Paris:20270328T030000"},
        {"27/10/31  3H  Juste apr\xe8s", "DTSTART;TZID=Europe/Paris:20271031T030000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const std::string text = AgendaToIcs(ListOf({c.record}), ParisExport()).text;
        EXPECT_NE(text.find(std::string(c.start) + "\r\n"), std::string::npos) << text;
    }
}

}  // namespace
