/*
 * Sizes fonts for windows laid out at 96 dpi: the layout's font name is given substitutes, a font
 * is scaled against the screen's dpi, and the system font is measured against its usual height.
 */
#include "grid/LayoutFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>
#include <QStringList>
#include <algorithm>

namespace {
const QString kLayoutFamily = QStringLiteral("MS Sans Serif");
constexpr double kLayoutDpi = 96.0;

double ScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : kLayoutDpi;
}
}  // namespace

void MapLayoutFont() {
    if (QFontDatabase::hasFamily(kLayoutFamily)) return;
    // Liberation Sans (fonts-liberation) keeps the widths of the faces the
    // layout was drawn with; DejaVu Sans, fontconfig's pick, is much wider.
    QFont::insertSubstitutions(kLayoutFamily,
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
}

QFont LayoutFont() { return QFont(kLayoutFamily, 8); }

QFont ScaledFont(QFont font, double scale) {
    const double dpi = ScreenDpi();
    // At scale 1.5 on a 144 dpi screen this is 1.5 * 96 / 144 = 1, and the font goes back
    // untouched.
    const double factor = scale * (dpi > 0 ? kLayoutDpi / dpi : 1.0);
    if (factor == 1.0) return font;
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale + 0.5)));
    }
    return font;
}

double SystemFontScale() {
    const QFont system = QApplication::font();
    // 9 points at 96 dpi make 12 pixels, hence a scale of 1. A font set in pixels has no point
    // size, so its pixel size is read instead.
    const double pixels =
        system.pointSizeF() > 0 ? system.pointSizeF() * ScreenDpi() / 72.0 : system.pixelSize();
    return std::max(1.0, pixels / kUsualSystemFontPixels);
}
