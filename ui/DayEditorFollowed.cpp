/*
 * Appends a row for each event, fills its hour and text through the editor, then changes the row's
 * table items so that they cannot be edited and look disabled.
 */
#include "ui/DayEditorFollowed.h"

#include <QBrush>
#include <QPalette>
#include <QTableWidgetItem>

#include "bridge/RecordText.h"
#include "core/AgendaRecord.h"
#include "ui/DayEditorGrid.h"
#include "ui/TFormJour.h"

void ShowFollowedRows(TFormJour& editor, const std::vector<FollowedLine>& events) {
    for (const FollowedLine& event : events) {
        const int row = editor.addRow();
        const QString calendar = QString::fromStdString(event.calendar);
        editor.setCellBytes(TFormJour::kHourCol, row, HourField(event.line));
        // The text "Réunion" from the calendar "Travail" shows as "Réunion  (Travail)".
        editor.setCell(TFormJour::kActionCol, row,
                       RecordText(ActionText(event.line)) + QStringLiteral("  (%1)").arg(calendar));
        const QString tip = QStringLiteral("Agenda suivi « %1 » : lecture seule").arg(calendar);
        for (const int col : {TFormJour::kFlagCol, TFormJour::kHourCol, TFormJour::kActionCol}) {
            QTableWidgetItem* item = editor.StringGrid1->item(TFormJour::TableRow(row), col);
            if (item == nullptr) continue;
            // Only the editable flag is cleared, so the cell can still be selected and show its
            // tip.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setForeground(editor.palette().brush(QPalette::Disabled, QPalette::Text));
            item->setToolTip(tip);
        }
    }
}
