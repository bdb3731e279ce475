#include "ui/DayCommand.h"

#include <memory>
#include <string>
#include <vector>

#include "core/Agenda.h"
#include "grid/TCalendrier.h"
#include "ui/DayEditorFollowed.h"
#include "ui/DayEditorRecords.h"
#include "ui/ErrorReport.h"
#include "ui/TFormJour.h"

void RunDayCommand(TCalendrier& grid, Agenda& agenda, DesktopMessage& alarmText, QWidget* parent) {
    if (grid.selection().left < 0) {
        ShowOkBox(QMessageBox::NoIcon,
                  QStringLiteral("Cliquer d'abord (sélectionner) sur un jour "), nullptr);
        return;
    }
    const TDateTime day = grid.calendardate();

    auto editor = std::make_unique<TFormJour>(parent, &alarmText);
    editor->setScale(grid.scale());
    const DayEdit taken = agenda.takeDay(day);
    const std::vector<std::string> added = FillDayEditor(*editor, day, taken.records);
    if (const FollowedSource* followed = grid.followedSource()) {
        ShowFollowedRows(*editor, followed->followedOn(day));
    }
    editor->exec();

    const std::vector<std::string> lines = WriteDayEditorBack(*editor, day, added);
    try {
        agenda.putDayBack(taken, lines);
    } catch (...) {
        ReportCurrentError();
        return;
    }
    editor.reset();
    grid.setSelection(NoSelection);
}
