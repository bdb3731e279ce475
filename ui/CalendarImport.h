#pragma once
// Opening an .ics file with the program: what it would add is shown, and on
// "Importer" added to the agenda through the store, under its lock, so that a
// running copy shows the records at its next tick. No main window.

#include <filesystem>

class AgendaStore;

// Plans the import against the agenda as the store loads it, asks, and adds.
// Failures go to the error report. False when one did.
bool ImportCalendarFile(AgendaStore& store, const std::filesystem::path& calendarFile);
