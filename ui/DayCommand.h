#pragma once
// The day command: the selected day of a month grid in the day editor, the
// editor written back into the list, and the day saved.

class AgendaList;
class AgendaStore;
class QWidget;
class TCalendrier;

// Asks the user to select a day first when the grid has none. A failed save
// is reported; the list keeps the new lines for the next save and the grid
// keeps its day.
void RunDayCommand(TCalendrier& grid, AgendaList& lines, AgendaStore& store, QWidget* parent);
