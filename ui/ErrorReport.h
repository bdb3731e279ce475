#pragma once
// The one error box for every failure that leaves a handler.

#include <QString>

// Modal error box: caption the application title (the application name), error icon, one "OK"
// button, the message as plain text with a full stop appended when its last
// character's code is above that of ".".
void ShowErrorReport(const QString& message);

// The message as the box shows it.
QString ErrorReportText(const QString& message);

// Shows the exception being handled (call only inside a catch block).
void ReportCurrentError();

// Runs a handler; an error leaving it ends the handler and goes to the error
// box, so what the handler did before the error stays done.
template <typename Handler>
void RunReportingErrors(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        ReportCurrentError();
    }
}
