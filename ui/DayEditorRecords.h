#pragma once
// Between one day's records and the day editor's rows: the one place that
// decides which line goes to which row and how rows become lines again.

#include <functional>
#include <string>
#include <vector>

#include "core/AgendaLines.h"
#include "core/Calendar.h"

class TFormJour;

// The hour of the editor's first hour row (row 1, just under the header).
constexpr int kFirstHour = 7;

// Sets the editor's caption, header and hour rows for `day`, then places the
// day's lines. A line with action text goes to the row of its hour, the later
// one winning when two share an hour; every other line (no row for its hour,
// no action text, or pushed out of its row) gets an added row after 24H with
// its hour text, flag and action text as the line has them. Returns the lines
// of the added rows, in row order.
std::vector<std::string> FillDayEditor(TFormJour& editor, TDateTime day,
                                       const std::vector<std::string>& dayLines);

// The day's lines as the editor leaves them, in row order: one for every hour
// row that holds action text, then one for every added row that was not
// cleared: its own line when the user left flag and text alone, else a line
// built from the row. An added row is cleared when its text was emptied, or,
// for a line that had none, when the user cleared the row (clearRow).
// Hour rows for which `skipRow` says true are left out: their lines are
// written by whoever showed them (a repeated record's occurrence).
std::vector<std::string> WriteDayEditorBack(const TFormJour& editor, TDateTime day,
                                            const std::vector<std::string>& addedLines,
                                            const std::function<bool(int row)>& skipRow = {});
