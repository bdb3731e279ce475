#include "desktop/DesktopOverlay.h"

#include "desktop/AlarmAnnouncement.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {
constexpr int kCellHeight = 48;
}

DesktopOverlay::DesktopOverlay()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus) {
    InstallAlarmAccessibility();
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("DesktopOverlay"));
    setWindowTitle(QStringLiteral("Alarme calendrier"));
    setFont(textFont());
}

QFont DesktopOverlay::textFont() {
    static const QFont font = [] {
        QFont f(QStringLiteral("Arial"));
        f.setStyleHint(QFont::SansSerif);
        f.setWeight(QFont::Normal);
        f.setItalic(false);
        // The character cell (ascent + descent) is what the height means here,
        // so shrink the pixel size until the cell fits in 48.
        int pixels = kCellHeight;
        f.setPixelSize(pixels);
        while (pixels > 1) {
            const QFontMetrics metrics(f);
            if (metrics.ascent() + metrics.descent() <= kCellHeight) break;
            f.setPixelSize(--pixels);
        }
        return f;
    }();
    return font;
}

QRect DesktopOverlay::textBox(int x, int y, const QString& text) {
    const QFontMetrics metrics(textFont());
    return QRect(x, y, metrics.horizontalAdvance(text), kCellHeight);
}

void DesktopOverlay::showText(int x, int y, const QString& text) {
    const bool changed = text != text_;
    text_ = text;
    origin_ = QPoint(x, y);
    QRect box = textBox(x, y, text);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        box = box.intersected(screen->virtualGeometry());
    }
    if (box.isEmpty()) {
        hide();
        return;
    }
    setGeometry(box);
    show();
    // Without a window manager a stays-on-top window still goes under a newer
    // one: raise it at every painting.
    raise();
    repaint();
    QGuiApplication::sync();
    if (changed) AnnounceAlarmText(*this, text);
}

void DesktopOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(255, 0, 0));
    painter.setFont(textFont());
    const QFontMetrics metrics(textFont());
    // The window may be only the on-screen part of the text box.
    const QPoint shift = origin_ - geometry().topLeft();
    painter.drawText(shift.x(), shift.y() + metrics.ascent(), text_);
}
