/*
 * Draws a grid of equal cells inside a frame and turns mouse and keys into a current cell and a
 * selection. The selection is not stored: it is the rectangle between anchor_ and current_, so
 * moving one without the other stretches it. Cell changes from setCol, setRow, mouse and keys pass
 * through moveCurrent, which repaints and emits currentChanged; clicks and keys go by userMoveTo,
 * which adds the clicked signal. Painting and hit testing share one geometry, a pitch of cell size
 * plus line width counted from the contents' corner, so cellRect and mouseCoord must change
 * together.
 */
#include "grid/DrawGrid.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "grid/GridCanvas.h"
#include "grid/LayoutFont.h"

DrawGrid::DrawGrid(QWidget* parent) : QFrame(parent) {
    // A single 2-pixel sunken edge.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, mouseMoveEvent would run only while a button is down, and mouseMoved would
    // miss plain hovering.
    setMouseTracking(true);
    resize(colCount_ * colWidth_, rowCount_ * rowHeight_);
}

DrawGrid::~DrawGrid() = default;

void DrawGrid::setColCount(int count) {
    // At least one column, so that the clamp in setFixedCols has a range: its upper bound,
    // colCount_ - 1, must not fall below 0.
    colCount_ = std::max(1, count);
    update();
}

void DrawGrid::setRowCount(int count) {
    rowCount_ = std::max(1, count);
    update();
}

void DrawGrid::setFixedCols(int count) {
    // One column at least stays free for the current cell: of 7 columns, a request for 9 fixed
    // ones gives 6.
    fixedCols_ = std::clamp(count, 0, colCount_ - 1);
    update();
}

void DrawGrid::setFixedRows(int count) {
    fixedRows_ = std::clamp(count, 0, rowCount_ - 1);
    update();
}

void DrawGrid::setDefaultColWidth(int width) {
    colWidth_ = std::max(0, width);
    update();
}

void DrawGrid::setDefaultRowHeight(int height) {
    rowHeight_ = std::max(0, height);
    update();
}

void DrawGrid::setOptions(GridOptions options) {
    options_ = options;
    update();
}

// Collapses the selection to the one cell and emits currentChanged, but not clicked. The column is
// not checked against the count.
void DrawGrid::setCol(int col) { moveCurrent(col, row(), true); }

void DrawGrid::setRow(int row) { moveCurrent(col(), row, true); }

GridRect DrawGrid::selection() const {
    // The anchor may lie on any side of the current cell: anchor (5,1) and current (2,3) give left
    // 2, top 1, right 5, bottom 3.
    return GridRect{std::min(anchor_.x(), current_.x()), std::min(anchor_.y(), current_.y()),
                    std::max(anchor_.x(), current_.x()), std::max(anchor_.y(), current_.y())};
}

// The bottom right corner becomes the current cell. Both ends are set before the signal, so a slot
// that reads selection() sees the new rectangle.
void DrawGrid::setSelection(GridRect rect) {
    anchor_ = QPoint(rect.left, rect.top);
    current_ = QPoint(rect.right, rect.bottom);
    update();
    emit currentChanged(current_.x(), current_.y());
}

// With moveAnchor false the anchor stays and the selection stretches to the new cell. The signal
// is sent even when the cell is the same, so a slot must not call back here without a condition.
void DrawGrid::moveCurrent(int col, int row, bool moveAnchor) {
    current_ = QPoint(col, row);
    if (moveAnchor) anchor_ = current_;
    update();
    emit currentChanged(col, row);
}

QRect DrawGrid::cellRect(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return QRect();
    const QPoint origin = contentsRect().topLeft();
    return QRect(origin.x() + col * (colWidth_ + lineWidth_),
                 origin.y() + row * (rowHeight_ + lineWidth_), colWidth_, rowHeight_);
}

QPoint DrawGrid::mouseCoord(int x, int y) const {
    const QPoint origin = contentsRect().topLeft();
    const int cx = x - origin.x();
    const int cy = y - origin.y();
    // Negative values must go before the division, which rounds toward zero: -3 / 21 is 0 and
    // would hit the first column.
    if (cx < 0 || cy < 0 || !contentsRect().contains(x, y)) return QPoint(-1, -1);
    // A point on a grid line belongs to the cell before it.
    const int col = cx / (colWidth_ + lineWidth_);
    const int row = cy / (rowHeight_ + lineWidth_);
    if (col >= colCount_ || row >= rowCount_) return QPoint(-1, -1);
    return QPoint(col, row);
}

void DrawGrid::setHint(const QString& plainText) {
    // A pointer moving inside one cell sets the same hint again at every move.
    const int pixels = static_cast<int>(kUsualSystemFontPixels * scale_ + 0.5);
    // The comparison with toolTip() notices a tip set by other means, and the one on pixels a
    // changed scale; either builds the text again.
    if (plainText == hint_ && pixels == hintPixels_ && !hint_.isEmpty() && toolTip() == hintHtml_) {
        return;
    }
    hint_ = plainText;
    if (hint_.isEmpty()) {
        hintHtml_.clear();
        setToolTip(QString());
        // Clearing the tip does not close a pop-up already shown. Only the widget under the
        // pointer closes it, so as not to take away another widget's.
        if (QToolTip::isVisible() && QToolTip::text().size() > 0 && underMouse()) {
            QToolTip::hideText();
        }
        return;
    }
    // Record text is user text: escape it so the tooltip never reads it as rich text,
    // and keep its line breaks and runs of blanks. The tray tip needs another way
    // (see TIconForm.cpp): its host may not read markup at all.
    QString text = hint_.toHtmlEscaped();
    // The pairs go first, or a stray carriage return would stay before each <br>. Both
    // replacements follow the escaping, which would otherwise turn the <br> itself into visible
    // text.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    QString style = QStringLiteral("white-space:pre");
    // A hint no smaller than the grid's own text when the grid is enlarged.
    if (pixels > QFontInfo(QToolTip::font()).pixelSize()) {
        style += QStringLiteral("; font-size:%1px").arg(pixels);
    }
    const QString html =
        QLatin1String("<p style='") + style + QLatin1String("'>") + text + QLatin1String("</p>");
    // Compared before setToolTip, after which the two would always be equal.
    const bool changed = html != toolTip();
    hintHtml_ = html;
    hintPixels_ = pixels;
    setToolTip(html);
    // Let a visible pop-up follow the pointer from day to day.
    if (changed && showHint_ && QToolTip::isVisible() && underMouse()) {
        QToolTip::showText(QCursor::pos(), html, this);
    }
}

void DrawGrid::setShowHint(bool show) { showHint_ = show; }

void DrawGrid::click() { emit clicked(this); }

bool DrawGrid::isSelected(int col, int row) const {
    const GridRect sel = selection();
    return col >= sel.left && col <= sel.right && row >= sel.top && row <= sel.bottom;
}

void DrawGrid::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // the border
    QPainter painter(this);
    const QRect client = contentsRect();
    painter.setClipRect(client);
    const QPalette& pal = palette();
    painter.fillRect(client, pal.color(QPalette::Base));
    paintGridLines(painter);

    for (int r = 0; r < rowCount_; ++r) {
        for (int c = 0; c < colCount_; ++c) {
            const QRect rect = cellRect(c, r);
            if (!rect.intersects(event->rect())) continue;
            const bool fixed = c < fixedCols_ || r < fixedRows_;
            const bool focused = hasFocus() && c == col() && r == row();
            // The focused cell is always within the selection, being one of its corners; it keeps
            // the plain colours unless goDrawFocusSelected is set, and then only the dotted frame
            // marks it. Fixed cells are never highlighted.
            const bool highlighted =
                !fixed && isSelected(c, r) && (!focused || options_.testFlag(goDrawFocusSelected));
            // Whatever drawCell does to the pen, font or clip ends at the restore, before the
            // focus frame and the next cell.
            painter.save();
            painter.setClipRect(rect);
            painter.setFont(font());
            GridCanvas canvas(painter);
            canvas.brushSolid = true;
            if (fixed) {
                canvas.brushColor = pal.color(QPalette::Button);
                canvas.fontColor = pal.color(QPalette::ButtonText);
            } else if (highlighted) {
                canvas.brushColor = pal.color(QPalette::Highlight);
                canvas.fontColor = pal.color(QPalette::HighlightedText);
            } else {
                canvas.brushColor = pal.color(QPalette::Base);
                canvas.fontColor = pal.color(QPalette::Text);
            }
            // The background is filled before drawCell, which receives the same colours through
            // the canvas.
            painter.fillRect(rect, canvas.brushColor);
            drawCell(c, r, rect, canvas);
            painter.restore();
            if (focused) {
                // A dotted frame inside the cell, drawn here because styles
                // that draw focus frames for keyboard use only would hide it.
                QPen pen(pal.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
                pen.setStyle(Qt::DotLine);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                // A one-pixel outline covers one pixel more than its rectangle to the right and
                // below, so it is drawn one smaller to stay off the grid line.
                painter.drawRect(rect.adjusted(0, 0, -1, -1));
            }
        }
    }
}

void DrawGrid::paintGridLines(QPainter& painter) {
    const QRect client = contentsRect();
    const QColor lineColor = palette().color(QPalette::Mid);
    const int right = client.left() + colCount_ * (colWidth_ + lineWidth_) - 1;
    const int bottom = client.top() + rowCount_ * (rowHeight_ + lineWidth_) - 1;
    for (int c = 0; c < colCount_; ++c) {
        const bool wanted = options_.testFlag(c < fixedCols_ ? goFixedVertLine : goVertLine);
        if (!wanted) continue;
        const int x = cellRect(c, 0).right() + 1;
        painter.fillRect(QRect(x, client.top(), lineWidth_, bottom - client.top() + 1), lineColor);
    }
    for (int r = 0; r < rowCount_; ++r) {
        const bool wanted = options_.testFlag(r < fixedRows_ ? goFixedHorzLine : goHorzLine);
        if (!wanted) continue;
        const int y = cellRect(0, r).bottom() + 1;
        painter.fillRect(QRect(client.left(), y, right - client.left() + 1, lineWidth_), lineColor);
    }
}

// A move made by the user: currentChanged comes first, then clicked, for keys as well as for the
// mouse.
void DrawGrid::userMoveTo(int col, int row, bool moveAnchor) {
    moveCurrent(col, row, moveAnchor);
    click();
}

void DrawGrid::mousePressEvent(QMouseEvent* event) {
    // Any button takes the focus; only the left one moves the current cell.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const QPoint cell =
        mouseCoord(event->position().toPoint().x(), event->position().toPoint().y());
    // Also drops a press outside the cells: mouseCoord then gives -1, which is below fixedCols_
    // even when that is 0.
    if (cell.x() < fixedCols_ || cell.y() < fixedRows_) return;
    const bool stretch =
        options_.testFlag(goRangeSelect) && event->modifiers().testFlag(Qt::ShiftModifier);
    userMoveTo(cell.x(), cell.y(), !stretch);
}

void DrawGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->buttons().testFlag(Qt::LeftButton) && options_.testFlag(goRangeSelect)) {
        const QPoint cell = mouseCoord(pos.x(), pos.y());
        // The test against current_ limits currentChanged to one signal per cell entered. A drag
        // calls moveCurrent directly, so it emits no clicked.
        if (cell.x() >= fixedCols_ && cell.y() >= fixedRows_ && cell != current_) {
            moveCurrent(cell.x(), cell.y(), false);
        }
    }
    emit mouseMoved(this, event->modifiers(), pos.x(), pos.y());
}

// Qt sends this in place of the second press, so a pair gives one clicked and one doubleClicked.
// The position is not tested: a fixed cell counts too.
void DrawGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click of the pair already moved the current cell.
    if (event->button() == Qt::LeftButton) emit doubleClicked(this);
}

void DrawGrid::keyPressEvent(QKeyEvent* event) {
    int c = std::max(col(), fixedCols_);
    int r = std::max(row(), fixedRows_);
    // The current cell can be set into the fixed part by code. An arrow then only brings it to the
    // nearest free cell: with one fixed column and current column 0, Right gives 1, not 2.
    const bool outside = col() < fixedCols_ || row() < fixedRows_;
    switch (event->key()) {
        case Qt::Key_Left:
            if (!outside) --c;
            break;
        case Qt::Key_Right:
            if (!outside) ++c;
            break;
        case Qt::Key_Up:
            if (!outside) --r;
            break;
        case Qt::Key_Down:
            if (!outside) ++r;
            break;
        case Qt::Key_Home:
            c = fixedCols_;
            break;
        case Qt::Key_End:
            c = colCount_ - 1;
            break;
        default:
            QFrame::keyPressEvent(event);
            return;
    }
    // An arrow at the edge stays on its cell, yet userMoveTo still emits both signals.
    c = std::clamp(c, fixedCols_, colCount_ - 1);
    r = std::clamp(r, fixedRows_, rowCount_ - 1);
    const bool stretch =
        options_.testFlag(goRangeSelect) && event->modifiers().testFlag(Qt::ShiftModifier);
    userMoveTo(c, r, !stretch);
}

void DrawGrid::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // A menu that closes or a window activated again gives the focus back without the user
    // entering the grid, so focusEntered is withheld; the repaint and currentChanged happen in any
    // case.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
        emit focusEntered(this);
    }
    update();
    emit currentChanged(col(), row());
}

void DrawGrid::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
        emit focusExited(this);
    }
    // Takes the dotted frame away, as paintEvent draws it only with the focus.
    update();
}

void DrawGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (popupMenu_ == nullptr) {
        // Ignored, the request goes on to the parent widget.
        event->ignore();
        return;
    }
    popupMenu_->exec(event->globalPos());
}

bool DrawGrid::event(QEvent* event) {
    // Stopped before the base class, which would show the tip that setHint stores even while hints
    // are off.
    if (event->type() == QEvent::ToolTip && !showHint_) {
        event->ignore();
        return true;
    }
    return QFrame::event(event);
}
