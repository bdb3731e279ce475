#pragma once
// The month grids' export entry: the agenda written as one iCalendar file
// where the user says, and one line saying how many records (and series)
// went where.

#include <QString>
#include <functional>
#include <vector>

#include "core/SeriesFile.h"

class AgendaList;
class QWidget;

// Asks where to write, suggesting `suggested`; empty when the user cancels.
using ExportPathQuestion = std::function<QString(QWidget* parent, const QString& suggested)>;

// A save dialog for .ics files.
QString AskExportPath(QWidget* parent, const QString& suggested);

// "calepin.ics" in the user's documents folder (the home folder without one).
QString SuggestedExportPath();

// Asks, writes the records and series and confirms; a failure to write
// throws (the file stays as it was).
void RunExportCommand(const AgendaList& lines, const std::vector<Series>& series, QWidget* parent,
                      const ExportPathQuestion& ask);
