#pragma once
// The day command: the selected day of a month grid in the day editor, the
// editor written back into the agenda, and the day saved.

class Agenda;
class DesktopMessage;
class QWidget;
class TCalendrier;

// Asks the user to select a day first when the grid has none. A failed save
// is reported; the list keeps the new lines for the next save and the grid
// keeps its day. The editor's acknowledge button erases `alarmText`.
void RunDayCommand(TCalendrier& grid, Agenda& agenda, DesktopMessage& alarmText, QWidget* parent);
