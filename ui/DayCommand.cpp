#include "ui/DayCommand.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/RecordText.h"
#include "core/Agenda.h"
#include "core/AgendaRecord.h"
#include "core/AlarmState.h"
#include "core/Clock.h"
#include "grid/TCalendrier.h"
#include "ui/DayEditorFollowed.h"
#include "ui/DayEditorGrid.h"
#include "ui/DayEditorRecords.h"
#include "ui/DaySeries.h"
#include "ui/ErrorReport.h"
#include "ui/TFormJour.h"

namespace {

// The row before `rows` showing `line`: its hour and its text; 0 when none does.
int RowOf(const TFormJour& editor, const std::string& line, int rows) {
    const QString hour = RecordText(HourField(line)).trimmed();
    const std::string_view text = ActionText(line);
    for (int row = 1; row < rows; ++row) {
        if (editor.cell(TFormJour::kHourCol, row).trimmed() == hour &&
            editor.cellBytes(TFormJour::kActionCol, row) == text)
            return row;
    }
    return 0;
}

}  // namespace

void RunDayCommand(TCalendrier& grid, Agenda& agenda, DesktopMessage& alarmText, QWidget* parent) {
    if (grid.selection().left < 0) {
        ShowOkBox(QMessageBox::NoIcon,
                  QStringLiteral("Cliquer d'abord (sélectionner) sur un jour "), nullptr);
        return;
    }
    const TDateTime day = grid.calendardate();

    auto editor = std::make_unique<TFormJour>(parent, &alarmText);
    editor->setScale(grid.scale());
    // Opened on today while a record is due: its row is ready to acknowledge.
    const std::optional<std::string> due = day == Today() ? agenda.checkAlarms().due : std::nullopt;
    const DayEdit taken = agenda.takeDay(day);
    const std::vector<std::string> added = FillDayEditor(*editor, day, taken.records);
    const auto leadKey = [&editor, day](int row) {
        return AlarmLeadKey(DayKey(day) + ' ' + editor->cellBytes(TFormJour::kHourCol, row) +
                            "   ");
    };
    // The rows of the day's own records; followed calendars' rows come after.
    const int recordRows = editor->rowCount();
    for (int row = 1; row < recordRows; ++row)
        editor->setRowLead(row, LeadMinutesOf(agenda.alarmState().state(), leadKey(row)));
    if (const FollowedSource* followed = grid.followedSource()) {
        ShowFollowedRows(*editor, followed->followedOn(day));
    }
    // With the day's records out of the list, every series of the day shows.
    DaySeries series(*editor, day, taken.occurrences, agenda.occurrencesOn(day), taken.records);
    series.fill();
    if (due) {
        if (const int row = RowOf(*editor, *due, recordRows))
            editor->StringGrid1->focusCell(TFormJour::kActionCol, row);
    }
    editor->exec();
    editor->commitTypedLead();
    for (const int row : editor->changedLeadRows()) {
        if (row >= recordRows) continue;
        try {
            agenda.setAlarmLead(leadKey(row), editor->rowLead(row));
        } catch (...) {
            ReportCurrentError();
        }
    }

    // The questions on changed occurrences come first, as the editor closes.
    DaySeries::WriteBack back = series.writeBack(editor.get());
    std::vector<std::string> lines =
        WriteDayEditorBack(*editor, day, added, [&series](int row) { return series.ownsRow(row); });
    lines.insert(lines.end(), back.lines.begin(), back.lines.end());
    // The series first: a record made to repeat leaves the day only once
    // its series is kept.
    ApplySeriesChanges(agenda, back.changes, lines, parent);
    try {
        agenda.putDayBack(taken, lines);
    } catch (...) {
        ReportCurrentError();
        return;
    }
    editor.reset();
    grid.setSelection(NoSelection);
}
