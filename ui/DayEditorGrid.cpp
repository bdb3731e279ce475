/*
 * Asks an optional handler whether a cell may become current, and applies its answer to keyboard
 * moves, clicks, drags and focusCell(). The handler and focusCell() count rows from the header,
 * while the model's indexes do not, so rows are converted on the way.
 */
#include "ui/DayEditorGrid.h"

#include <QEvent>
#include <QMouseEvent>

#include "ui/DayEditorColumns.h"

DayEditorGrid::DayEditorGrid(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent) {}

bool DayEditorGrid::allows(const QModelIndex& index) const {
    // Without a handler every cell is allowed.
    return selectCell_ ? selectCell_(index.column(), DayEditorColumns::EditorRow(index.row()))
                       : true;
}

bool DayEditorGrid::focusCell(int col, int row) {
    // Row 1 becomes table row 0; the header, row 0, becomes -1, which gives an invalid index and
    // so false.
    const QModelIndex index = model()->index(DayEditorColumns::TableRow(row), col);
    if (!index.isValid() || !allows(index)) return false;
    setCurrentIndex(index);
    return true;
}

QModelIndex DayEditorGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex target = QTableWidget::moveCursor(cursorAction, modifiers);
    if (!target.isValid() || target == currentIndex()) return target;
    // A refused move stays on the current cell instead of looking for the next allowed one.
    return allows(target) ? target : currentIndex();
}

void DayEditorGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Remembered even when refused, so that a drag does not ask again for the cell it started on.
    dragCell_ = index;
    // Only a left click on a cell moves the current cell, and only where allowed.
    if (event->button() != Qt::LeftButton || !index.isValid() || !allows(index)) {
        // The base class is skipped here, so the current cell stays, but the table still takes the
        // focus.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void DayEditorGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    // Dragging asks for each new cell under the pointer, like a click would.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index != dragCell_ && index != currentIndex()) {
        dragCell_ = index;
        if (allows(index)) setCurrentIndex(index);
    }
    event->accept();
}

void DayEditorGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double click away from the current cell counts as a plain press, and so passes the same
    // check.
    if (!index.isValid() || index != currentIndex()) {
        mousePressEvent(event);
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

bool DayEditorGrid::viewportEvent(QEvent* event) {
    const bool handled = QTableWidget::viewportEvent(event);
    // Emitted after the base class has handled the resize.
    if (event->type() == QEvent::Resize) emit viewportResized();
    return handled;
}
