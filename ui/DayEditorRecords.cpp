#include "ui/DayEditorRecords.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <string_view>

#include "ui/DayEditorText.h"
#include "ui/TFormJour.h"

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
    for (int row = 0; row < editor.rowCount(); ++row) {
        if (SameTextIgnoringCase(editor.cellBytes(TFormJour::kHourCol, row), hourField)) return row;
    }
    return -1;
}

void SetUpRows(TFormJour& editor, TDateTime day) {
    editor.setCell(TFormJour::kHourCol, 0, QStringLiteral("Heure"));
    editor.setCell(TFormJour::kActionCol, 0, QStringLiteral("Action à réaliser"));
    const DateParts parts = SplitDate(day);
    editor.setWindowTitle(
        QLocale().toString(QDate(parts.year, parts.month, parts.day), QLocale::LongFormat));
    for (int row = 1; row < editor.rowCount(); ++row) {
        editor.setCell(TFormJour::kHourCol, row, QString::asprintf("%2dH", kFirstHour + row - 1));
        editor.setCell(TFormJour::kFlagCol, row, QStringLiteral(" "));
    }
}

// The flag a row shows for a line: a blank when the line is too short to have one.
std::string FlagOf(std::string_view line) {
    const std::string_view flag = DoneFlag(line);
    return flag.empty() ? std::string(" ") : std::string(flag);
}

// The hour cell of a line too short for a whole hour field, padded so the
// flag lands where every reader looks for it.
std::string WholeHourField(std::string hour) {
    hour.resize(std::max<std::size_t>(hour.size(), 3), ' ');
    return hour;
}

}  // namespace

std::vector<std::string> FillDayEditor(TFormJour& editor, TDateTime day,
                                       const std::vector<std::string>& dayLines) {
    SetUpRows(editor, day);
    // Which line each hour row shows: the last one in list order with text.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> shown(static_cast<std::size_t>(editor.rowCount()), kNone);
    for (std::size_t i = 0; i < dayLines.size(); ++i) {
        const int row = RowOfHour(editor, HourField(dayLines[i]));
        if (row > 0 && HoldsActionText(ActionText(dayLines[i]))) {
            shown[static_cast<std::size_t>(row)] = i;
        }
    }
    std::vector<bool> placed(dayLines.size(), false);
    for (int row = 1; row < editor.rowCount(); ++row) {
        const std::size_t i = shown[static_cast<std::size_t>(row)];
        if (i == kNone) continue;
        placed[i] = true;
        editor.setCellBytes(TFormJour::kActionCol, row, ActionText(dayLines[i]));
        editor.setCellBytes(TFormJour::kFlagCol, row, FlagOf(dayLines[i]));
    }
    std::vector<std::string> added;
    for (std::size_t i = 0; i < dayLines.size(); ++i) {
        if (placed[i]) continue;
        const std::string& line = dayLines[i];
        const int row = editor.addRow();
        editor.setCellBytes(TFormJour::kHourCol, row, HourField(line));
        editor.setCellBytes(TFormJour::kFlagCol, row, FlagOf(line));
        editor.setCellBytes(TFormJour::kActionCol, row, ActionText(line));
        added.push_back(line);
    }
    return added;
}

void WriteDayEditorBack(const TFormJour& editor, TDateTime day,
                        const std::vector<std::string>& addedLines, AgendaList& lines) {
    for (int row = 1; row <= TFormJour::kHourRows; ++row) {
        const std::string action = editor.cellBytes(TFormJour::kActionCol, row);
        if (!HoldsActionText(action)) continue;
        AddAgendaLine(lines, ComposeAgendaLine(day, editor.cellBytes(TFormJour::kHourCol, row),
                                               editor.cellBytes(TFormJour::kFlagCol, row), action));
    }
    int row = TFormJour::kHourRows;
    for (const std::string& line : addedLines) {
        ++row;
        const std::string action = editor.cellBytes(TFormJour::kActionCol, row);
        const std::string flag = editor.cellBytes(TFormJour::kFlagCol, row);
        if (!HoldsActionText(action) &&
            (HoldsActionText(ActionText(line)) || editor.rowCleared(row))) {
            continue;
        }
        if (action == ActionText(line) && flag == FlagOf(line)) {
            AddAgendaLine(lines, line);
            continue;
        }
        AddAgendaLine(lines, ComposeAgendaLine(
                                 day, WholeHourField(editor.cellBytes(TFormJour::kHourCol, row)),
                                 flag, action));
    }
}
