// The export as text, and export then import giving the same records.
#include <gtest/gtest.h>

#include "InterchangeFixture.h"
#include "core/AgendaRecord.h"

namespace {

// The order is deliberately not chronological, and two records share one day and hour. One record
// is acknowledged, marked by the V after its hour, and one is long enough to be folded, with
// accents that take two bytes each in UTF-8.
const std::vector<std::string> kRecords = {
    "26/12/16  9H  Dentiste",
    "26/12/16 14HV 14h30 R\xe9union budget, \xe9quipe; \xabNord\xbb \x80",
    "26/12/16 24H  Minuit",
    "26/12/16 10H  9h30 Pas son heure",  // minutes of another hour stay text
    "26/12/17  5H  Avant le jour",       // an hour the editor shows in an extra row
    "26/12/17  5H  Deux au m\xeame moment",
    "27/03/28 10H  Avant l'heure d'\xe9t\xe9",
    "27/03/29 10H  Apr\xe8s l'heure d'\xe9t\xe9",
    "99/01/01  8H  Un texte assez long pour \xeatre pli\xe9 sur plusieurs lignes par la "
    "biblioth\xe8que, avec des accents \xe0 la coupure \xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9",
};

TEST(IcsExport, WritesOneEventPerRecordInTheLocalZone) {
    AgendaList list = ListOf(kRecords);
    // 30 February is no date and xx is no hour. Each is counted as left out, and neither stops the
    // export of the others.
    list.add("26/02/30 10H  Pas une date");
    list.add("26/12/18 xxH  Pas une heure");
    const IcsDocument document = AgendaToIcs(list, ParisExport());
    EXPECT_EQ(document.exported, kRecords.size());
    EXPECT_EQ(document.leftOut, 2u);
    const std::string& text = document.text;
    // 24H is midnight at the end of its day, so the record of the 16th starts on 20261217T000000.
    // A text opening with 14h30 under 14H moves the start to 14:30 and loses that prefix, while
    // 9h30 under 10H stays in the summary. DTSTAMP is in UTC, one hour behind Paris in winter.
    for (const char* expected :
         {"PRODID:-//Calepin//Calepin//FR", "VERSION:2.0", "CALSCALE:GREGORIAN",
          "BEGIN:VTIMEZONE\r\nTZID:Europe/Paris", "DTSTART;TZID=Europe/Paris:20261216T090000",
          "DTSTART;TZID=Europe/Paris:20261217T000000", "DURATION:PT1H",
          "DTSTART;TZID=Europe/Paris:20261216T143000",
          "SUMMARY:Réunion budget\\, équipe\\; «Nord» €",
          "DTSTART;TZID=Europe/Paris:20261216T100000", "SUMMARY:9h30 Pas son heure",
          "TRIGGER:-PT5M", "ACTION:DISPLAY", "DTSTAMP:20261216T090000Z"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // One alarm per record not acknowledged; lines of at most 75 octets.
    std::size_t alarms = 0;
    for (std::size_t at = 0; (at = text.find("BEGIN:VALARM", at)) != std::string::npos; ++at) {
        ++alarms;
    }
    // The acknowledged record is the one without an alarm, hence one fewer than the records.
    EXPECT_EQ(alarms, kRecords.size() - 1);
    std::size_t lineStart = 0;
    for (std::size_t end; (end = text.find("\r\n", lineStart)) != std::string::npos;
         lineStart = end + 2) {
        // The text is UTF-8 and the string counts bytes, so an accented letter counts as two. The
        // closing \r\n is not part of the measured length.
        EXPECT_LE(end - lineStart, 75u) << text.substr(lineStart, end - lineStart);
    }
}

// Nothing can show the controls ICU reads them as: a reader gets U+FFFD.
TEST(IcsExport, TheBytesWindows1252LeavesUndefinedAreReplaced) {
    // Five single bytes must give five replacement characters, one for each, with the text around
    // them unchanged.
    const std::string text =
        AgendaToIcs(ListOf({"26/12/18 11H  Octets \x81\x8D\x8F\x90\x9D."}), ParisExport()).text;
    EXPECT_NE(text.find("SUMMARY:Octets \uFFFD\uFFFD\uFFFD\uFFFD\uFFFD.\r\n"), std::string::npos)
        << text;
}

TEST(IcsExport, UidsStayTheSameAcrossExports) {
    const auto uids = [](const std::vector<std::string>& lines) {
        const std::string text = AgendaToIcs(ListOf(lines), ParisExport()).text;
        std::vector<std::string> found;
        // Collects the UID lines in the order of the events. Each string keeps its "UID:" prefix,
        // which does no harm because the strings are only compared with each other.
        for (std::size_t at = 0; (at = text.find("UID:", at)) != std::string::npos; at += 4) {
            found.push_back(text.substr(at, text.find("\r\n", at) - at));
        }
        return found;
    };
    const std::vector<std::string> first = uids({"26/12/16  9H  Dentiste", "26/12/16 10H  Banque"});
    // Acknowledged since, and a record added before it: its UID stays.
    const std::vector<std::string> second =
        uids({"26/12/16  8H  Garage", "26/12/16  9HV Dentiste", "26/12/16 10H  Banque"});
    // The sizes are asserted before the indexing below, which would otherwise read past the end if
    // an event were absent.
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 3u);
    // The garage record comes first and pushes the others down one place, so an identifier based
    // on position would fail here. One based on the whole line would fail as well, since 9H has
    // become 9HV.
    EXPECT_EQ(first[0], second[1]);
    EXPECT_EQ(first[1], second[2]);
    EXPECT_NE(first[0], first[1]);
}

TEST(IcsExport, ImportOfTheExportGivesTheSameRecords) {
    const IcsDocument document = AgendaToIcs(ListOf(kRecords), ParisExport());
    // The import goes into an empty agenda, so no existing record can affect which ones are added.
    const ImportPlan plan =
        PlanImport(document.text, "calepin.ics", AgendaList("fr"), ParisImport());
    EXPECT_TRUE(plan.skipped.empty());
    // Imported records are not acknowledged.
    std::vector<std::string> expected;
    // Import does not restore the acknowledged mark, so the expected lines have theirs replaced by
    // a space before the comparison.
    for (const std::string& line : kRecords) expected.push_back(WithDoneFlag(line, ' '));
    const AgendaList imported = ListOf(AddedLines(plan));
    // Both sides pass through a list, which puts them in the same order; otherwise the unsorted
    // records above would not match.
    const AgendaList wanted = ListOf(expected);
    EXPECT_EQ(std::vector<std::string>(imported.begin(), imported.end()),
              std::vector<std::string>(wanted.begin(), wanted.end()));
}

TEST(IcsExport, AnInvitationsMinutesSurviveImportThenExport) {
    const ImportPlan plan =
        PlanImportOfFile(IcsFixture("plain.ics"), AgendaList("fr"), ParisImport());
    // A record's key holds only a whole hour, so the half hour of the invitation has to travel in
    // the record's text. The export turns it back into a start at 14:30 and leaves it out of the
    // summary.
    const std::string text = AgendaToIcs(ListOf(AddedLines(plan)), ParisExport()).text;
    EXPECT_NE(text.find("DTSTART;TZID=Europe/Paris:20261218T143000"), std::string::npos) << text;
    EXPECT_NE(text.find("SUMMARY:Dentiste (Cabinet du Dr Martin)"), std::string::npos) << text;
}

}  // namespace
