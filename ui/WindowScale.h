#pragma once
// Windows drawn larger than their layout: the zoom steps the keys move
// through, and a place wholly on the screen for a window of any size.

#include <QPoint>
#include <QRect>

class QWidget;

// The zoom after one step of `direction` (+1 larger, -1 smaller) from
// `current`, along fixed steps from 1 up; 0 goes back to `normal`.
double NextZoom(double current, int direction, double normal);

// The top-left corner that keeps `frame` wholly inside `available`, moved as
// little as possible; a frame larger than `available` keeps its top-left
// corner inside it.
QPoint WhollyInside(const QRect& frame, const QRect& available);

// Moves the top-level `window` so that it, title bar and borders included,
// lies within its screen's available area. Before the window manager framed
// it, the title bar is taken as the style draws one.
void PlaceWhollyOnScreen(QWidget& window);
