#pragma once
// The green tick that marks an acknowledged record in the day editor.

#include <QColor>
#include <QImage>

// 12 x 12, white pixels fully transparent.
QImage CheckGlyphImage();

// The glyph's colour at (x, y) in its pixel table, white included (for callers that
// need the table itself rather than the transparent image).
QColor CheckGlyphTableColor(int x, int y);
