#include "ui/DayEditorRecords.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "core/AsciiCase.h"
#include "ui/TFormJour.h"

namespace {

constexpr int kLastHour = kFirstHour + TFormJour::kHourRows - 1;

int RowOfHour(int hour) { return hour - kFirstHour + 1; }

// What an hour row shows in its hour cell: " 7H" ... "24H".
std::string HourRowText(int hour) {
    char text[16];  // room for any int, so no truncation to warn of
    std::snprintf(text, sizeof text, "%2dH", hour);
    return text;
}

// The hour row a line's hour field names as the rows write it (the letter in
// either case), or -1.
int RowOfHourField(std::string_view hourField) {
    for (int hour = kFirstHour; hour <= kLastHour; ++hour) {
        if (EqualIgnoringAsciiCase(HourRowText(hour), hourField)) return RowOfHour(hour);
    }
    return -1;
}

void SetUpRows(TFormJour& editor, TDateTime day) {
    editor.setCell(TFormJour::kHourCol, 0, QStringLiteral("Heure"));
    editor.setCell(TFormJour::kActionCol, 0, QStringLiteral("Action à réaliser"));
    const DateParts parts = SplitDate(day);
    editor.setWindowTitle(
        QLocale().toString(QDate(parts.year, parts.month, parts.day), QLocale::LongFormat));
    for (int hour = kFirstHour; hour <= kLastHour; ++hour) {
        const int row = RowOfHour(hour);
        editor.setCell(TFormJour::kHourCol, row, QString::fromLatin1(HourRowText(hour).c_str()));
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
        const int row = RowOfHourField(HourField(dayLines[i]));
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

std::vector<std::string> WriteDayEditorBack(const TFormJour& editor, TDateTime day,
                                            const std::vector<std::string>& addedLines,
                                            const std::function<bool(int row)>& skipRow) {
    std::vector<std::string> lines;
    for (int row = 1; row <= TFormJour::kHourRows; ++row) {
        if (skipRow && skipRow(row)) continue;
        const std::string action = editor.cellBytes(TFormJour::kActionCol, row);
        if (!HoldsActionText(action)) continue;
        lines.push_back(ComposeAgendaLine(day, editor.cellBytes(TFormJour::kHourCol, row),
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
            lines.push_back(line);
            continue;
        }
        lines.push_back(ComposeAgendaLine(
            day, WholeHourField(editor.cellBytes(TFormJour::kHourCol, row)), flag, action));
    }
    return lines;
}
