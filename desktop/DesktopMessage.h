#pragma once
// The alarm text painted above every window. One routine: an empty text clears.

#include <QString>

// Paints `text` in red on white, Arial with a 48-pixel character cell, its
// top-left corner at (x, y) in screen pixels; an empty text clears instead.
void ShowDesktopMessage(int x, int y, const QString& text);
// Erases whatever ShowDesktopMessage painted.
void ClearDesktopMessage();
