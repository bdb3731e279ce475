/*
 * Builds a small image from a table of letters, one letter to a pixel, making each pixel of the
 * background colour transparent.
 */
#include "ui/DayEditorGlyph.h"

namespace {

// W white (transparent), G bright green, D dark green, K black.
constexpr const char* kRows[12] = {
    "WWWWWWWWWWGG", "WWWWWWWWWGGD", "WWWWWWWWWGDW", "WWWWWWWWGGDW", "WGWWWWWGGDKW", "WGGWWWWGGKWW",
    "WDGGWWGGDKWW", "WWDGGWGGKWWW", "WWKDGGGDKWWW", "WWWKDGGKWWWW", "WWWWKDDKWWWW", "WWWWWKKWWWWW",
};

QColor ColorOf(char code) {
    switch (code) {
        case 'G':
            return QColor(0, 255, 0);
        case 'D':
            return QColor(0, 128, 0);
        case 'K':
            return QColor(0, 0, 0);
        default:
            return QColor(255, 255, 255);
    }
}

}  // namespace

// The row comes first in the table: (11, 0) is the last letter of the first string, a G, so bright
// green. Both coordinates must lie within 0 to 11, as nothing checks them here.
QColor CheckGlyphTableColor(int x, int y) { return ColorOf(kRows[y][x]); }

QImage CheckGlyphImage() {
    QImage image(12, 12, QImage::Format_ARGB32);
    // The bottom-left pixel's colour is the transparent one.
    const QColor transparent = CheckGlyphTableColor(0, 11);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const QColor color = CheckGlyphTableColor(x, y);
            image.setPixelColor(x, y, color == transparent ? QColor(Qt::transparent) : color);
        }
    }
    return image;
}
