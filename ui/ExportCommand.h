#pragma once
// The month grids' export entry: the agenda written as one iCalendar file
// where the user says, and one line saying how many records went where.

#include <QString>
#include <functional>

class AgendaList;
class QWidget;

// Asks where to write, suggesting `suggested`; empty when the user cancels.
using ExportPathQuestion = std::function<QString(QWidget* parent, const QString& suggested)>;

// A save dialog for .ics files.
QString AskExportPath(QWidget* parent, const QString& suggested);

// "calepin.ics" in the user's documents folder (the home folder without one).
QString SuggestedExportPath();

// Asks, writes and confirms; a failure to write throws (the file stays as it was).
void RunExportCommand(const AgendaList& lines, QWidget* parent, const ExportPathQuestion& ask);
