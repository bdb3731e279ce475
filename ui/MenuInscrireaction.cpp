// The day editor command: open the selected day in the editor, write it back
// and save. Lives in its own file beside the editor window.
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "AgendaLines.h"
#include "AgendaStore.h"
#include "DayEditorRecords.h"
#include "ErrorReport.h"
#include "TCalendrier.h"
#include "TForm1.h"
#include "TFormJour.h"

namespace {

void AskToSelectADay() {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                    QStringLiteral("Cliquer d'abord (sélectionner) sur un jour "),
                    QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace

void TForm1::MenuInscrireactionClick(QObject*) {
    auto* grid = qobject_cast<TCalendrier*>(focusWidget());
    if (grid == nullptr || AgendaLines == nullptr) return;
    if (grid->selection().left < 0) {
        AskToSelectADay();
        return;
    }
    const TDateTime day = grid->calendardate();

    auto editor = std::make_unique<TFormJour>(this);
    const std::vector<std::string> taken = TakeDayRecords(*AgendaLines, day);
    store().beginDayEdit(day, taken);
    const std::vector<std::string> added = FillDayEditor(*editor, day, taken);
    editor->exec();

    WriteDayEditorBack(*editor, day, added, *AgendaLines);
    try {
        store().saveDayEdit(*AgendaLines, day, taken);
    } catch (...) {
        // The list keeps the new lines for the next save; the grid keeps its day.
        ReportCurrentError();
        return;
    }
    editor.reset();
    grid->setSelection(NoSelection);
}
