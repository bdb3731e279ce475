// The day editor command: open the selected day in the editor, write it back
// and save. Lives in its own file beside the editor window.
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "AgendaLines.h"
#include "AgendaStore.h"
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

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int RowOfHour(const TFormJour& editor, std::string_view hourField) {
    for (int row = 0; row < editor.RowCount(); ++row) {
        if (SameTextIgnoringCase(editor.CellBytes(TFormJour::kHourCol, row), hourField)) return row;
    }
    return -1;
}

// Places the day's lines in the editor's rows. Returns the lines it cannot
// show (no row for their hour, no action text, or pushed out by a later line
// for the same row) so that they go back unchanged instead of being lost.
std::vector<std::string> FillRows(TFormJour& editor, const std::vector<std::string>& lines) {
    std::vector<std::string> unshown;
    std::vector<const std::string*> shown(static_cast<std::size_t>(editor.RowCount()), nullptr);
    for (const std::string& line : lines) {
        const int row = RowOfHour(editor, HourField(line));
        const std::string_view action = ActionText(line);
        if (row <= 0 || !HoldsActionText(action)) {
            unshown.push_back(line);
            continue;
        }
        const std::string*& previous = shown[static_cast<std::size_t>(row)];
        if (previous != nullptr) unshown.push_back(*previous);
        previous = &line;
        editor.SetCellBytes(TFormJour::kActionCol, row, action);
        editor.SetCellBytes(TFormJour::kFlagCol, row, DoneFlag(line));
    }
    return unshown;
}

void WriteBack(const TFormJour& editor, TDateTime day, const std::vector<std::string>& unshown,
               AgendaList& lines) {
    for (int row = 1; row < editor.RowCount(); ++row) {
        const std::string action = editor.CellBytes(TFormJour::kActionCol, row);
        if (!HoldsActionText(action)) continue;
        AddAgendaLine(lines, ComposeAgendaLine(day, editor.CellBytes(TFormJour::kHourCol, row),
                                               editor.CellBytes(TFormJour::kFlagCol, row), action));
    }
    for (const std::string& line : unshown) AddAgendaLine(lines, line);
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
    editor->SetCell(TFormJour::kHourCol, 0, QStringLiteral("Heure"));
    editor->SetCell(TFormJour::kActionCol, 0, QStringLiteral("Action à réaliser"));
    const DateParts parts = SplitDate(day);
    editor->setWindowTitle(
        QLocale().toString(QDate(parts.year, parts.month, parts.day), QLocale::LongFormat));
    for (int row = 1; row < editor->RowCount(); ++row) {
        editor->SetCell(TFormJour::kHourCol, row, QString::asprintf("%2dH", row + 6));
        editor->SetCell(TFormJour::kFlagCol, row, QStringLiteral(" "));
    }
    const std::vector<std::string> taken = TakeDayRecords(*AgendaLines, day);
    const std::vector<std::string> unshown = FillRows(*editor, taken);

    editor->exec();

    WriteBack(*editor, day, unshown, *AgendaLines);
    try {
        Store().saveDayEdit(*AgendaLines, day, taken);
    } catch (...) {
        // The list keeps the new lines for the next save; the grid keeps its day.
        ReportCurrentError();
        return;
    }
    editor.reset();
    grid->setSelection(NoSelection);
}
