/*
 * Lets the standard delegate paint a cell, then calls the owner's handler on top with the row
 * counted from the header. For editing, it commits a line editor's text at each change by the
 * user, and setEditorData() absorbs the echo that comes back from the model.
 */
#include "ui/DayEditorDelegate.h"

#include <QLineEdit>
#include <QPainter>

#include "ui/DayEditorColumns.h"

DayEditorDelegate::DayEditorDelegate(DrawCellHandler drawCell, QObject* parent)
    : QStyledItemDelegate(parent), drawCell_(std::move(drawCell)) {}

void DayEditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (!drawCell_) return;
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (cell.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
    // The handler gets the cell's own brush when it has one, else the palette's highlight or base
    // colour for the cell's state.
    QBrush background = cell.backgroundBrush;
    if (background.style() == Qt::NoBrush) {
        background = cell.palette.brush(
            group, (cell.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Base);
    }
    // Saved and restored so that pens, brushes or clips set by the handler do not leak into the
    // next cell.
    painter->save();
    drawCell_(index.column(), DayEditorColumns::EditorRow(index.row()), option.rect, *painter,
              background);
    painter->restore();
}

QWidget* DayEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // commitData is a non-const signal, while this override has to be const. textEdited fires
        // for typing but not for setText(), so loading the editor commits nothing.
        auto* self = const_cast<DayEditorDelegate*>(this);
        connect(line, &QLineEdit::textEdited, self,
                [self, line]() { emit self->commitData(line); });
    }
    return editor;
}

void DayEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // The view hands every committed keystroke back to the open editor; leave
    // its cursor and undo history alone when nothing else changed the cell.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (line->text() == index.data(Qt::EditRole).toString()) return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}
