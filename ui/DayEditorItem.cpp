/*
 * Answers the accessible-text role of the day editor's cells from the table as it stands at each
 * request, so nothing here has to be kept in step with edits. DayEditorItem::data hands other
 * roles to QTableWidgetItem and builds the spoken text by column, using DayEditorRowName for the
 * action cells.
 */
#include "ui/DayEditorItem.h"

#include <QStringList>

#include "ui/DayEditorColumns.h"

namespace {

QString CellText(const QTableWidget& table, int row, int col) {
    const QTableWidgetItem* item = table.item(row, col);
    return item != nullptr ? item->text() : QString();
}

// As the painting decides: any flag but a blank shows the tick.
bool Ticked(const QTableWidget& table, int row) {
    // Only a single space means not ticked: a cell with no item reads as an empty string and
    // counts as ticked.
    return CellText(table, row, DayEditorColumns::kFlagCol) != QStringLiteral(" ");
}

}  // namespace

QString DayEditorRowName(const QTableWidget& table, int row) {
    QStringList parts{CellText(table, row, DayEditorColumns::kHourCol).trimmed()};
    if (Ticked(table, row)) parts << QStringLiteral("acquitté");
    const QString action = CellText(table, row, DayEditorColumns::kActionCol).trimmed();
    if (!action.isEmpty()) parts << action;
    // The series in words is the cells' description; the name says there is one.
    const QTableWidgetItem* hour = table.item(row, DayEditorColumns::kHourCol);
    // Only the presence of a description on the hour cell is tested, not its words.
    if (hour != nullptr && hour->data(Qt::AccessibleDescriptionRole).isValid())
        parts << QStringLiteral("répété");
    return parts.join(QStringLiteral(", "));
}

QVariant DayEditorItem::data(int role) const {
    const QTableWidget* table = tableWidget();
    // An item outside a table has no row to read, so it keeps the base behaviour.
    if (role != Qt::AccessibleTextRole || table == nullptr) return QTableWidgetItem::data(role);
    switch (column()) {
        case DayEditorColumns::kFlagCol:
            return Ticked(*table, row()) ? QStringLiteral("acquitté")
                                         : QStringLiteral("non acquitté");
        case DayEditorColumns::kHourCol:
            return text().trimmed();
        default:
            return DayEditorRowName(*table, row());
    }
}
