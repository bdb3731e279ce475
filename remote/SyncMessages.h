#pragma once
// What a vdirsyncer run that failed says, in French, for the user.

#include <QString>

// The run's exit code and its merged output: one line saying what went wrong
// and what happens next. `retryMinutes` is the time to the next try. An exit
// code of -1 means it could not start, below that it was ended or crashed.
QString SyncFailure(int exitCode, const QString& output, int retryMinutes);

// Whether the output asks for a discovery (a first run, or a configuration
// changed since the last one).
bool NeedsDiscovery(const QString& output);

// Whether a discovery's output says it made the calendar on the server.
bool MadeServerCalendar(const QString& output);
