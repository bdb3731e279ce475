#include "ui/DayCommand.h"

#include <memory>
#include <string>
#include <vector>

#include "core/AgendaLines.h"
#include "core/AgendaStore.h"
#include "grid/TCalendrier.h"
#include "ui/DayEditorRecords.h"
#include "ui/ErrorReport.h"
#include "ui/TFormJour.h"

void RunDayCommand(TCalendrier& grid, AgendaList& lines, AgendaStore& store, QWidget* parent) {
    if (grid.selection().left < 0) {
        ShowOkBox(QMessageBox::NoIcon,
                  QStringLiteral("Cliquer d'abord (sélectionner) sur un jour "), nullptr);
        return;
    }
    const TDateTime day = grid.calendardate();

    auto editor = std::make_unique<TFormJour>(parent);
    editor->setScale(grid.scale());
    const std::vector<std::string> taken = TakeDayRecords(lines, day);
    store.beginDayEdit(day, taken);
    const std::vector<std::string> added = FillDayEditor(*editor, day, taken);
    editor->exec();

    WriteDayEditorBack(*editor, day, added, lines);
    try {
        store.saveDayEdit(lines, day, taken);
    } catch (...) {
        ReportCurrentError();
        return;
    }
    editor.reset();
    grid.setSelection(NoSelection);
}
