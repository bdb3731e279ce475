/*
 * Measures and draws cell text and ellipses through a borrowed QPainter, whose current font serves
 * for both. Each drawing call saves and restores the painter, so its clip, pen and brush don't
 * reach the next one.
 */
#include "grid/GridCanvas.h"

#include <QFontMetrics>
#include <QPainter>

GridCanvas::GridCanvas(QPainter& painter) : painter_(painter) {}

int GridCanvas::textWidth(const QString& text) const {
    return QFontMetrics(painter_.font()).horizontalAdvance(text);
}

int GridCanvas::textHeight() const { return QFontMetrics(painter_.font()).height(); }

void GridCanvas::textRect(const QRect& rect, int x, int y, const QString& text) {
    painter_.save();
    painter_.setClipRect(rect, Qt::IntersectClip);
    if (brushSolid) painter_.fillRect(rect, brushColor);
    painter_.setPen(fontColor);
    // drawText places the baseline, so the ascent is added to the top edge: y = 10 with an ascent
    // of 12 draws at 22.
    painter_.drawText(x, y + QFontMetrics(painter_.font()).ascent(), text);
    painter_.restore();
}

void GridCanvas::ellipse(const QRect& rect, int penWidth, const QColor& penColor) {
    painter_.save();
    QPen pen(penColor);
    pen.setWidth(penWidth);
    painter_.setPen(pen);
    painter_.setBrush(brushSolid ? QBrush(brushColor) : QBrush(Qt::NoBrush));
    // The pen runs along the inscribed ellipse; the cell's clip trims what spills out.
    painter_.drawEllipse(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter_.restore();
}
