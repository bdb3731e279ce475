// Each fixture against the exact lines the data file gets (Windows-1252).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "InterchangeFixture.h"
#include "core/AgendaError.h"
#include "core/CivilDays.h"
#include "core/Encoding.h"
#include "interchange/IcsSource.h"
#include "interchange/ZoneNames.h"
#include "tests/support/TestFiles.h"

namespace {

struct ImportCase {
    const char* file;
    std::vector<std::string> added;
    std::size_t skipped;
    std::vector<std::string> series = {};  // their side-file lines
};

const std::vector<ImportCase> kCases = {
    {"plain.ics", {"26/12/18 14H  14h30 Dentiste (Cabinet du Dr Martin)"}, 0},
    // UTC either side of the change to summer time; a built-in zone and a
    // zone the file defines under a name of its own, both on US summer time
    // while Paris is still on winter time.
    {"dst.ics",
     {"26/03/28 11H  Vol aller", "26/03/29 12H  Vol retour",
      "26/03/07 15H  R\xe9union New York (hiver)",
      "26/03/10 14H  R\xe9union New York (\xe9t\xe9 l\xe0-bas)"},
     0},
    {"allday.ics",
     {"26/12/25  7H  No\xebl", "27/01/30  7H  Congr\xe8s (Lyon)", "27/01/31  7H  Congr\xe8s (Lyon)",
      "27/02/01  7H  Congr\xe8s (Lyon)"},
     0},
    // A series: the 11th is excluded, the 18th moved to 10:45 by its
    // override, a record, and taken out of the series.
    {"weekly.ics",
     {"27/01/18 10H  10h45 Cours (d\xe9plac\xe9)"},
     0,
     {"27/01/04  9H FREQ=WEEKLY;COUNT=4 20270111,20270118 Cours"}},
    // Unfolded, unescaped, the line break a blank, the arrow "?".
    {"folded.ics",
     {"27/03/01  9H  R\xe9union, budget; \xe9quipe \xabNord\xbb : 500 \x80 ? relev\xe9 "
      "\x9cuvre suite"},
     0},
    // A yearly all-day event since 1980: a series at 7H.
    {"birthday.ics", {}, 0, {"80/03/15  7H FREQ=YEARLY - Anniversaire de Paul"}},
    // A zone whose offset would change every second is not used (libical
    // would expand it second by second): its times are read as local.
    {"runaway_zone.ics", {"27/01/05 10H  R\xe9union"}, 0},
    {"cancelled.ics", {"26/12/21 10H  R\xe9union maintenue"}, 1},
    {"method_cancel.ics", {}, 1},
    // Midnight is the day before's 24H; a floating time is local time.
    {"two.ics", {"26/12/31 24H  Nouvel an", "27/01/02  4H  4h30 Train de nuit"}, 0},
    // A rule every minute since 1970 is refused, quickly, and the rest stays.
    {"minutely.ics", {"27/01/01 10H  Normal"}, 1},
    // Rules by the second, minute or hour whose day filters never pass end at
    // once, and sparse ones keep their beat from DTSTART.
    {"never_matching.ics",
     {"28/02/29  1H  Toutes les cinq heures", "28/02/29  6H  Toutes les cinq heures",
      "28/02/29 11H  Toutes les cinq heures", "28/02/29 16H  Toutes les cinq heures",
      "28/02/29 21H  Toutes les cinq heures", "27/01/02  9H  9h10 Samedi matin",
      "27/01/02  9H  9h30 Samedi matin", "27/01/02  9H  9h50 Samedi matin",
      "27/01/09  9H  9h10 Samedi matin"},
     4},
    // Moved occurrences of series are records whenever they are, and their
    // days are taken out. A series moved "this and the following" is
    // expanded over the window, its override outside it left out.
    {"overrides_outside.ics",
     {"26/06/12 10H  Assembl\xe9"
      "e",
      "27/06/12 10H  Assembl\xe9"
      "e",
      "28/06/12 10H  Assembl\xe9"
      "e",
      "27/03/02  9H  Cours 2027 (d\xe9plac\xe9)", "14/01/13 10H  Cours 2014 (d\xe9plac\xe9)",
      "12/02/06  9H  Bilan 2012 (d\xe9"
      "cal\xe9)",
      "12/03/07  9H  Bilan 2012 (encore d\xe9"
      "cal\xe9)"},
     1,
     {"14/01/06  9H FREQ=WEEKLY;COUNT=5 20140113 Cours 2014",
      "12/01/05  9H FREQ=MONTHLY;COUNT=3 20120205,20120305 Bilan 2012"}},
    // Decomposed accents are composed before Windows-1252.
    {"decomposed.ics", {"27/01/05 10H  R\xe9union d\x92\xe9quipe (Caf\xe9 de la Gare)"}, 0},
    // Unreadable rules and an event between two calendars are listed.
    {"invalid_rules.ics", {"27/01/07 10H  Valide", "27/01/09 10H  Second calendrier"}, 3},
    // Not UTF-8: read as Windows-1252, no letter lost.
    {"latin1.ics", {"27/01/05 10H  R\xe9union \xe0 Sm\xe5land"}, 0},
    // Only 29 February 2028 exists; the others are listed, not moved on.
    {"nonexistent_dates.ics", {"28/02/29 10H  29 f\xe9vrier 2028"}, 7},
    // Windows zone names without VTIMEZONE: Paris, Sydney (UTC+11 in
    // January, its EXDATE in the same zone; all three weeks at 8H here, so
    // a series); an unknown name as local time.
    {"windows_zones.ics",
     {"27/01/05 10H  Paris sous son nom Windows", "27/01/06 10H  Fuseau inconnu",
      "27/01/07 10H  Fuseau inconnu encore"},
     0,
     {"27/01/04  8H FREQ=WEEKLY;COUNT=3 20270111 Sydney"}},
};

TEST(IcsImport, FixturesGiveTheExactLines) {
    const AgendaList empty("fr");
    for (const ImportCase& c : kCases) {
        SCOPED_TRACE(c.file);
        const ImportPlan plan = PlanImportOfFile(IcsFixture(c.file), empty, ParisImport());
        EXPECT_EQ(AddedLines(plan), c.added);
        EXPECT_EQ(plan.skipped.size(), c.skipped);
        EXPECT_EQ(SeriesLines(plan), c.series);
    }
}

// Property names are read in any case.
TEST(IcsImport, OverrideNamedInLowerCase) {
    std::string text = ReadBytes(IcsFixture("weekly.ics"));
    const std::size_t at = text.find("RECURRENCE-ID");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 13, "recurrence-id");
    const ImportPlan plan = PlanImport(text, "weekly.ics", AgendaList("fr"), ParisImport());
    EXPECT_EQ(AddedLines(plan),
              (std::vector<std::string>{"27/01/18 10H  10h45 Cours (d\xe9plac\xe9)"}));
    EXPECT_EQ(SeriesLines(plan),
              std::vector<std::string>{"27/01/04  9H FREQ=WEEKLY;COUNT=4 20270111,20270118 Cours"});
}

TEST(IcsImport, LeftOutEventsSayWhy) {
    const struct {
        const char* file;
        std::vector<std::pair<std::string, std::string>> skipped;
    } cases[] = {
        {"never_matching.ics",
         {{"Jamais (minute)", "aucune occurrence dans la période"},
          {"Jamais (seconde)", "aucune occurrence dans la période"},
          {"Jamais (30 février)", "aucune occurrence dans la période"},
          {"Jamais (jour)", "aucune occurrence dans la période"}}},
        {"invalid_rules.ics",
         {{"Règle inconnue (05/01/2027)", "règle de répétition illisible : FREQ=INVALID"},
          {"Règle échappée (06/01/2027)", "règle de répétition illisible : FREQ=DAILY\\;COUNT=10"},
          {"Égaré", "hors de tout calendrier (VCALENDAR)"}}},
        {"nonexistent_dates.ics",
         {{"30 février", "date inexistante : 30/02/2024 10:00 (DTSTART)"},
          {"32 octobre", "date inexistante : 32/10/2017 00:00 (DTSTART)"},
          {"29 février 2023", "date inexistante : 29/02/2023 (DTSTART)"},
          {"Vingt-cinq heures", "date inexistante : 05/01/2027 25:00 (DTSTART)"},
          {"Fin le 31 février", "date inexistante : 31/02/2027 (DTEND)"},
          {"Jusqu’au 31 février", "date inexistante : 31/02/2027 00:00 (RRULE UNTIL)"},
          {"Sauf le 31 avril", "date inexistante : 31/04/2027 09:00 (EXDATE)"}}},
        {"overrides_outside.ics", {{"Assemblée (avancée) (12/06/1997)", "hors de la période"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ImportPlan plan =
            PlanImportOfFile(IcsFixture(c.file), AgendaList("fr"), ParisImport());
        std::vector<std::pair<std::string, std::string>> skipped;
        for (const SkippedEvent& event : plan.skipped)
            skipped.emplace_back(event.what, event.reason);
        EXPECT_EQ(skipped, c.skipped);
    }
}

TEST(IcsImport, RulesShareABoundedAmountOfWorkPerFile) {
    // Each rule counts a second at a time from years before the window: each
    // is given up on its own, and after five the file has spent its share.
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Fixture//FR\r\n";
    for (int i = 1; i <= 6; ++i) {
        text += "BEGIN:VEVENT\r\nUID:s" + std::to_string(i) +
                "@test\r\nDTSTAMP:20261201T120000Z\r\nDTSTART:20200101T000000Z\r\n"
                "RRULE:FREQ=SECONDLY;COUNT=2000000\r\nSUMMARY:S" +
                std::to_string(i) + "\r\nEND:VEVENT\r\n";
    }
    text += "END:VCALENDAR\r\n";
    const ImportPlan plan = PlanImport(text, "s.ics", AgendaList("fr"), ParisImport());
    EXPECT_TRUE(plan.added.empty());
    ASSERT_EQ(plan.skipped.size(), 6u);
    EXPECT_EQ(plan.skipped[0].reason,
              "règle de répétition trop longue à suivre (plus de 200000 instants examinés)");
    EXPECT_EQ(plan.skipped[4].reason, plan.skipped[0].reason);
    EXPECT_EQ(plan.skipped[5].reason,
              "fichier trop long à développer : plus de 1000000 instants examinés");
}

TEST(IcsImport, OverlongTextLeavesItsEventOutAndUnusedOnesCostNothing) {
    // A summary past the bound is left out; a description as long is not
    // read at all, so its event is imported.
    std::string folded;
    for (int i = 0; i < 1000; ++i) folded += "\r\n " + std::string(70, 'x');
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Fixture//FR\r\n"
        "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTART:20270105T090000Z\r\nSUMMARY:Long" +
        folded +
        "\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTART:20270106T090000Z\r\nSUMMARY:Court\r\n"
        "DESCRIPTION:Long" +
        folded + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const ImportPlan plan = PlanImport(text, "long.ics", AgendaList("fr"), ParisImport());
    EXPECT_EQ(AddedLines(plan), std::vector<std::string>{"27/01/06 10H  Court"});
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0].what, "(sans titre) (05/01/2027)");
    EXPECT_EQ(plan.skipped[0].reason, "SUMMARY trop long (plus de 65536 octets)");
}

TEST(IcsImport, ManyEventsAreParsedAheadAndPlannedInTheFilesOrder) {
    // Enough events for the parse to go to worker threads, a batch at a time,
    // and, from a file, for its text to be given back as it is read; floating
    // times, read as local.
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Fixture//FR\r\n";
    std::vector<std::string> expected;
    for (int i = 0; i < 9000; ++i) {
        const CivilDate day = CivilFromDays(DaysFromCivil(2026, 1, 1) + i % 900);
        char start[32], line[64];
        std::snprintf(start, sizeof start, "%04d%02d%02dT%02d0000", static_cast<int>(day.year),
                      day.month, day.day, 8 + i / 900);
        std::snprintf(line, sizeof line, "%02d/%02d/%02d %2dH  E%d",
                      static_cast<int>(day.year % 100), day.month, day.day, 8 + i / 900, i);
        text += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "@test\r\nDTSTART:" + start +
                "\r\nSUMMARY:E" + std::to_string(i) + "\r\nEND:VEVENT\r\n";
        expected.emplace_back(line);
    }
    text += "END:VCALENDAR\r\n";
    const ImportPlan plan = PlanImport(text, "many.ics", AgendaList("fr"), ParisImport());
    EXPECT_EQ(AddedLines(plan), expected);
    EXPECT_TRUE(plan.skipped.empty());
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "calepin-many-test.ics";
    std::ofstream(file, std::ios::binary) << text;
    EXPECT_EQ(AddedLines(PlanImportOfFile(file, AgendaList("fr"), ParisImport())), expected);
    std::filesystem::remove(file);
}

// Lines equal under the agenda's collation are one record, the first kept,
// whether the file's events come in the agenda's order, with each day and
// hour's together but out of order, or in any order.
TEST(IcsImport, DoublesWithinTheFileAreLeftOutInEveryOrder) {
    const std::vector<std::string> texts = {"caf\xc3\xa9", "CAF\xc3\x89", "cafe", "b", "B", "a"};
    struct Event {
        int day, hour;
        std::string text;
    };
    std::vector<Event> all;
    for (int day = 5; day <= 7; ++day)
        for (int hour = 9; hour <= 10; ++hour)
            for (const std::string& text : texts) all.push_back({day, hour, text});
    const AgendaList agenda("fr");
    const auto lineOf = [](const Event& event) {
        char head[32];
        std::snprintf(head, sizeof head, "27/01/%02d %2dH  ", event.day, event.hour);
        return head + Utf8ToCp1252(event.text);
    };
    std::mt19937 random(34);
    for (const char* order : {"sorted", "grouped", "any"}) {
        SCOPED_TRACE(order);
        std::vector<Event> events;
        for (const Event& event : all) {  // some twice
            events.push_back(event);
            if (random() % 3 == 0) events.push_back(event);
        }
        if (std::string(order) == "sorted") {
            std::stable_sort(events.begin(), events.end(), [&](const Event& a, const Event& b) {
                return agenda.compare(lineOf(a), lineOf(b)) < 0;
            });
        } else {
            // Shuffled within each day and hour, or wholly.
            for (auto from = events.begin(); from != events.end();) {
                const auto to = std::find_if(from, events.end(), [&](const Event& e) {
                    return e.day != from->day || e.hour != from->hour;
                });
                std::shuffle(from, to, random);
                from = to;
            }
            if (std::string(order) == "any") std::shuffle(events.begin(), events.end(), random);
        }
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Fixture//FR\r\n";
        for (const Event& event : events) {
            char start[32];
            std::snprintf(start, sizeof start, "202701%02dT%02d0000", event.day, event.hour);
            text += std::string("BEGIN:VEVENT\r\nDTSTART:") + start + "\r\nSUMMARY:" + event.text +
                    "\r\nEND:VEVENT\r\n";
        }
        text += "END:VCALENDAR\r\n";
        // One compare with each line kept before: what the plan must give.
        std::vector<std::string> expected;
        std::size_t doubles = 0;
        for (const Event& event : events) {
            const std::string line = lineOf(event);
            if (std::any_of(expected.begin(), expected.end(), [&](const std::string& kept) {
                    return agenda.compare(kept, line) == 0;
                }))
                ++doubles;
            else
                expected.push_back(line);
        }
        const ImportPlan plan = PlanImport(text, "doubles.ics", agenda, ParisImport());
        EXPECT_EQ(AddedLines(plan), expected);
        ASSERT_EQ(plan.skipped.size(), doubles);
        for (const SkippedEvent& skipped : plan.skipped)
            EXPECT_EQ(skipped.reason, "en double dans le fichier");
    }
}

TEST(IcsImport, ZoneNamesFoundNowhereAreToldOnce) {
    EXPECT_EQ(PlanImportOfFile(IcsFixture("windows_zones.ics"), AgendaList("fr"), ParisImport())
                  .localTimeZones,
              std::vector<std::string>{"Mars/Olympus"});
    // A zone the file defines, even under a Windows name, is the file's.
    EXPECT_TRUE(PlanImportOfFile(IcsFixture("dst.ics"), AgendaList("fr"), ParisImport())
                    .localTimeZones.empty());
}

TEST(IcsImport, WindowsZoneNamesMapToIanaZones) {
    const struct {
        const char* windows;
        const char* iana;
    } cases[] = {
        {"AUS Eastern Standard Time", "Australia/Sydney"},
        {"Romance Standard Time", "Europe/Paris"},
        {"W. Europe Standard Time", "Europe/Berlin"},
        {"Eastern Standard Time", "America/New_York"},
        {"UTC", "Etc/UTC"},
        {"Mars/Olympus", ""},
        {"Europe/Paris", ""},  // an IANA name is none of Windows'
    };
    for (const auto& c : cases) EXPECT_EQ(IanaZoneOfWindowsName(c.windows), c.iana) << c.windows;
}

TEST(IcsImport, TextThatIsNotUtf8IsReadAsWindows1252) {
    EXPECT_TRUE(PlanImportOfFile(IcsFixture("latin1.ics"), AgendaList("fr"), ParisImport())
                    .readAsWindows1252);
    EXPECT_FALSE(PlanImportOfFile(IcsFixture("plain.ics"), AgendaList("fr"), ParisImport())
                     .readAsWindows1252);
    // The bytes Windows-1252 leaves undefined reach the agenda as they were.
    const ImportPlan undefined = PlanImport(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Fixture//FR\r\nBEGIN:VEVENT\r\n"
        "UID:u@test\r\nDTSTAMP:20261201T120000Z\r\nDTSTART:20270105T090000Z\r\n"
        "SUMMARY:\xe9\x81\x8D\x8F\x90\x9D\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        "u.ics", AgendaList("fr"), ParisImport());
    EXPECT_TRUE(undefined.readAsWindows1252);
    EXPECT_EQ(AddedLines(undefined),
              (std::vector<std::string>{"27/01/05 10H  \xe9\x81\x8D\x8F\x90\x9D"}));
    try {
        PlanImport(std::string("\xFF\xFE"
                               "B\0E\0",
                               6),
                   "utf16.ics", AgendaList("fr"), ParisImport());
        ADD_FAILURE() << "no error";
    } catch (const AgendaError& error) {
        EXPECT_NE(std::string(error.what()).find("est en UTF-16"), std::string::npos)
            << error.what();
    }
}

TEST(IcsImport, CancelledEventsSayWhy) {
    const ImportPlan plan =
        PlanImportOfFile(IcsFixture("cancelled.ics"), AgendaList("fr"), ParisImport());
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0].what, "Réunion annulée (20/12/2026)");
    EXPECT_EQ(plan.skipped[0].reason, "annulé");
}

TEST(IcsImport, EndlessRuleIsASeriesWithNoWindow) {
    const ImportPlan plan =
        PlanImportOfFile(IcsFixture("endless.ics"), AgendaList("fr"), ParisImport());
    EXPECT_FALSE(plan.hasRecurrence);
    EXPECT_TRUE(plan.added.empty());
    EXPECT_EQ(SeriesLines(plan), std::vector<std::string>{"20/01/06  8H FREQ=DAILY - M\xe9"
                                                          "dicament"});
}

// In UTC, the hour here changes with the clocks: no series says that.
TEST(IcsImport, RuleThatIsNoSeriesIsExpandedInTheWindowOnly) {
    const ImportPlan plan = PlanImport(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Fixture//FR\r\nBEGIN:VEVENT\r\n"
        "UID:utc@test\r\nDTSTART:20200106T070000Z\r\nRRULE:FREQ=DAILY\r\n"
        "SUMMARY:M\xc3\xa9"
        "dicament\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        "utc.ics", AgendaList("fr"), ParisImport());
    EXPECT_TRUE(plan.series.empty());
    EXPECT_TRUE(plan.hasRecurrence);
    ASSERT_EQ(plan.added.size(), 1097u);  // 16/12/2025 to 16/12/2028, both included
    EXPECT_EQ(plan.added.front().line,
              "25/12/16  8H  M\xe9"
              "dicament");
    EXPECT_EQ(plan.added.back().line,
              "28/12/16  8H  M\xe9"
              "dicament");
    EXPECT_EQ(plan.firstYear, 2025);
    EXPECT_EQ(plan.lastYear, 2028);
}

TEST(IcsImport, WhatTheAgendaHoldsIsNotAddedTwice) {
    // Acknowledged or not, and whatever the case of the text.
    const AgendaList agenda = ListOf({"26/12/18 14HV 14h30 Dentiste (Cabinet du Dr Martin)",
                                      "26/12/21 10H  R\xc9UNION MAINTENUE"});
    for (const char* file : {"plain.ics", "cancelled.ics"}) {
        SCOPED_TRACE(file);
        const ImportPlan plan = PlanImportOfFile(IcsFixture(file), agenda, ParisImport());
        EXPECT_TRUE(plan.added.empty());
        EXPECT_EQ(plan.skipped.back().reason, "déjà dans l'agenda");
    }
}

// What the store adds under its lock when the user accepts.
TEST(IcsImport, AddingSkipsWhatAnotherCopySavedMeanwhile) {
    const ImportPlan plan =
        PlanImportOfFile(IcsFixture("allday.ics"), AgendaList("fr"), ParisImport());
    AgendaList now = ListOf({"26/12/25  7HV No\xebl", "26/12/25  9H  Messe"});
    EXPECT_EQ(AddNewRecords(now, PlannedLines(plan)), 3u);
    EXPECT_EQ(now.size(), 5u);
    EXPECT_EQ(AddNewRecords(now, PlannedLines(plan)), 0u);
}

TEST(IcsImport, BadFilesAreRefusedWithAFrenchMessage) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"garbage.ics", "n'est pas un calendrier iCalendar"},
        {"truncated.ics", "est incomplet"},
        {"unclosed_event.ics", "est incomplet"},  // its END:VCALENDAR is inside the event
        {"noevent.ics", "ne contient aucun rendez-vous"},
        {"absent.ics", "est introuvable"},
        {"", "n'est pas un fichier ordinaire"},  // the fixtures' folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            PlanImportOfFile(IcsFixture(c.file), AgendaList("fr"), ParisImport());
            ADD_FAILURE() << "no error";
        } catch (const AgendaError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(IcsImport, HugeFileIsRefusedBeforeBeingRead) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "calepin-huge-test.ics";
    std::filesystem::remove(file);
    { std::ofstream(file) << "BEGIN:VCALENDAR\r\n"; }
    std::filesystem::resize_file(file, 100u * 1024u * 1024u);  // sparse: nothing written
    try {
        ReadIcsFile(file);
        ADD_FAILURE() << "no error";
    } catch (const AgendaError& error) {
        EXPECT_NE(std::string(error.what())
                      .find("trop gros (100 Mio) : un calendrier iCalendar de plus de 64 Mio "
                            "(67108864 octets)"),
                  std::string::npos)
            << error.what();
    }
    std::filesystem::remove(file);
}

}  // namespace
