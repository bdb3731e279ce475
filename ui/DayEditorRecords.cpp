#include "DayEditorRecords.h"

#include <QDate>
#include <QLocale>
#include <string_view>

#include "DayEditorText.h"
#include "TFormJour.h"

namespace {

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

void SetUpRows(TFormJour& editor, TDateTime day) {
    editor.SetCell(TFormJour::kHourCol, 0, QStringLiteral("Heure"));
    editor.SetCell(TFormJour::kActionCol, 0, QStringLiteral("Action à réaliser"));
    const DateParts parts = SplitDate(day);
    editor.setWindowTitle(
        QLocale().toString(QDate(parts.year, parts.month, parts.day), QLocale::LongFormat));
    for (int row = 1; row < editor.RowCount(); ++row) {
        editor.SetCell(TFormJour::kHourCol, row, QString::asprintf("%2dH", row + 6));
        editor.SetCell(TFormJour::kFlagCol, row, QStringLiteral(" "));
    }
}

}  // namespace

std::vector<std::string> FillDayEditor(TFormJour& editor, TDateTime day,
                                       const std::vector<std::string>& dayLines) {
    SetUpRows(editor, day);
    std::vector<std::string> unshown;
    std::vector<const std::string*> shown(static_cast<std::size_t>(editor.RowCount()), nullptr);
    for (const std::string& line : dayLines) {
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

void WriteDayEditorBack(const TFormJour& editor, TDateTime day,
                        const std::vector<std::string>& unshown, AgendaList& lines) {
    for (int row = 1; row < editor.RowCount(); ++row) {
        const std::string action = editor.CellBytes(TFormJour::kActionCol, row);
        if (!HoldsActionText(action)) continue;
        AddAgendaLine(lines, ComposeAgendaLine(day, editor.CellBytes(TFormJour::kHourCol, row),
                                               editor.CellBytes(TFormJour::kFlagCol, row), action));
    }
    for (const std::string& line : unshown) AddAgendaLine(lines, line);
}
