#pragma once
// Between one day's records and the day editor's rows: the one place that
// decides which line goes to which row and how rows become lines again.

#include <string>
#include <vector>

#include "AgendaLines.h"
#include "Calendar.h"

class TFormJour;

// Sets the editor's caption, header and hour rows for `day`, then places the
// day's lines in the rows. Returns the lines it cannot show (no row for their
// hour, no action text, or pushed out by a later line for the same row), so
// that they go back unchanged instead of being lost.
std::vector<std::string> FillDayEditor(TFormJour& editor, TDateTime day,
                                       const std::vector<std::string>& dayLines);

// Adds a line to `lines` for every row that holds action text, then the lines
// the editor could not show.
void WriteDayEditorBack(const TFormJour& editor, TDateTime day,
                        const std::vector<std::string>& unshown, AgendaList& lines);
