#pragma once
// What opening an .ics file adds to the agenda: a series for each repeated
// event a series can say (SeriesImport.h), one record per occurrence of the
// others, and the events it leaves out with the reason. An override
// (RECURRENCE-ID) of a series is an ordinary record, and the day it moved
// away from or cancelled is taken out of the series. Nothing is written here.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/AgendaLines.h"
#include "core/SeriesFile.h"
#include "interchange/LocalZone.h"

// A record the import adds: its line, and what the dialog shows of it.
struct PlannedRecord {
    int year = 0, month = 0, day = 0;
    int hour = 0;
    std::string line;  // Windows-1252, as the data file gets it
};

// A series the import adds, and what the dialog shows of it.
struct PlannedSeries {
    Series series;
    std::string description;           // « ↻ chaque lundi », UTF-8
    int year = 0, month = 0, day = 0;  // its first day
    int hour = 0;
};

// An event, or an occurrence, left out; both texts UTF-8 French.
struct SkippedEvent {
    std::string what;    // its summary, with a date when it has one
    std::string reason;  // "annulé", "déjà dans l'agenda", ...
};

struct ImportPlan {
    std::vector<PlannedRecord> added;   // in the file's order
    std::vector<PlannedSeries> series;  // in the file's order
    std::vector<SkippedEvent> skipped;
    // The local dates recurring events were expanded over, inclusive.
    int firstYear = 0, firstMonth = 0, firstDay = 0;
    int lastYear = 0, lastMonth = 0, lastDay = 0;
    bool hasRecurrence = false;      // some event repeats
    bool readAsWindows1252 = false;  // the file was not UTF-8
    // Zone names (TZID) neither defined in the file nor known: read as local time.
    std::vector<std::string> localTimeZones;
};

struct ImportSettings {
    const LocalZone* zone = nullptr;  // the records' zone
    TDateTime today = 0;              // the window runs from a year before to two after
    // Repeated events a series can say become series (the agenda's import);
    // otherwise every repeated event is expanded (a calendar only shown).
    bool makeSeries = false;
    const std::vector<Series>* series = nullptr;  // the agenda's own, not added again
};

// Plans the import of iCalendar bytes into `agenda`. Throws AgendaError with a
// French message when the bytes are no calendar holding events (`name` says
// which file).
ImportPlan PlanImport(std::string_view bytes, const std::string& name, const AgendaList& agenda,
                      const ImportSettings& settings);

// The same for a file, read with ReadIcsFile (size refused first).
ImportPlan PlanImportOfFile(const std::filesystem::path& file, const AgendaList& agenda,
                            const ImportSettings& settings);

// The lines of the planned records, in the plan's order: what the store adds
// (AgendaStore::addRecords) when the user accepts.
std::vector<std::string> PlannedLines(const ImportPlan& plan);
