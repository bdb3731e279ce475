#pragma once
// The drawing state handed to a grid's per-cell paint call: a background
// colour with a solid or hollow fill, a text colour, text clipped to a cell
// and ellipse outlines.

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

class GridCanvas {
  public:
    explicit GridCanvas(QPainter& painter);

    QColor brushColor;
    bool brushSolid = true;  // false: hollow, text and ellipses leave the ground alone
    QColor fontColor;

    int textWidth(const QString& text) const;
    int textHeight() const;
    // Text with its top-left corner at (x, y), clipped to rect; a solid fill
    // paints the whole rect in brushColor first.
    void textRect(const QRect& rect, int x, int y, const QString& text);
    // The ellipse inscribed in rect, outlined with a pen of the given width.
    void ellipse(const QRect& rect, int penWidth, const QColor& penColor);

  private:
    QPainter& painter_;
};
