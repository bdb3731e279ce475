#pragma once
// The agenda as one iCalendar file: a VEVENT an hour long per record, at its
// hour in the records' zone, ringing five minutes before when not
// acknowledged, as the program itself would. A series is one repeated VEVENT
// (see SeriesEvent.h); a record at one of its occurrences (the day and hour)
// is that occurrence's override, with the series' UID and a RECURRENCE-ID.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AgendaLines.h"
#include "core/SeriesFile.h"
#include "interchange/LocalZone.h"

struct ExportSettings {
    const LocalZone* zone = nullptr;  // the records' zone
    TDateTime now = 0;                // local; stamps the events
};

struct IcsDocument {
    std::string text;  // UTF-8, CR LF
    std::size_t exported = 0;
    std::size_t leftOut = 0;  // lines with no readable date or hour
    std::size_t series = 0;
    std::size_t seriesLeftOut = 0;  // series whose rule is not one a series can say
};

IcsDocument AgendaToIcs(const AgendaList& lines, const ExportSettings& settings,
                        const std::vector<Series>& series = {});

// Writes the export over `file` atomically and returns the French line that
// says what went where. Throws AgendaError when it cannot be written; a file
// already there then stays as it was.
std::string ExportAgenda(const AgendaList& lines, const std::filesystem::path& file,
                         const ExportSettings& settings, const std::vector<Series>& series = {});

std::string ExportConfirmation(const IcsDocument& document, const std::filesystem::path& file);
