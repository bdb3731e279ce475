#pragma once
// Opening an .ics file with the program: what it would add is shown, and on
// "Importer" added to the agenda, under its lock, so that a running copy
// shows the records at its next tick. No main window.

#include <filesystem>

// Plans the import against the agenda in `agendaFile` as it loads, asks, and
// adds. Failures go to the error report. False when one did.
bool ImportCalendarFile(const std::filesystem::path& agendaFile,
                        const std::filesystem::path& calendarFile);
