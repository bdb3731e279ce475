#include "desktop/DesktopOverlay.h"

#include "desktop/AlarmAnnouncement.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
constexpr int kCellHeight = 48;
// Kept between the text and a dialog's frame, for shadows drawn outside it.
constexpr int kDialogMargin = 8;
}  // namespace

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
    // Dialogs appear, move and go away while the text is up.
    qApp->installEventFilter(this);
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
        const QRect desktop = screen->virtualGeometry();
        box = ClearOf(box, dialogFrames(), desktop);
        drawnAt_ = box.topLeft();
        box = box.intersected(desktop);
    } else {
        drawnAt_ = origin_;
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

QRect DesktopOverlay::ClearOf(const QRect& box, const QList<QRect>& windows, const QRect& screen) {
    const auto coversNone = [&windows](const QRect& place) {
        return std::none_of(windows.begin(), windows.end(),
                            [&place](const QRect& window) { return window.intersects(place); });
    };
    if (coversNone(box)) return box;
    std::vector<int> tops;
    for (const QRect& window : windows) {
        tops.push_back(window.top() - box.height());
        tops.push_back(window.bottom() + 1);
    }
    std::stable_sort(tops.begin(), tops.end(), [&box](int a, int b) {
        return std::abs(a - box.top()) < std::abs(b - box.top());
    });
    for (const int top : tops) {
        const QRect place(box.left(), top, box.width(), box.height());
        if (place.top() >= screen.top() && place.bottom() <= screen.bottom() && coversNone(place)) {
            return place;
        }
    }
    return {};
}

QList<QRect> DesktopOverlay::dialogFrames() const {
    QList<QRect> frames;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible() || window->isMinimized() ||
            qobject_cast<QDialog*>(window) == nullptr) {
            continue;
        }
        frames.append(window->frameGeometry().adjusted(-kDialogMargin, -kDialogMargin,
                                                       kDialogMargin, kDialogMargin));
    }
    return frames;
}

bool DesktopOverlay::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            if (watched != this && qobject_cast<QDialog*>(watched) != nullptr &&
                static_cast<QWidget*>(watched)->isWindow() && !placing_) {
                // Once the window system has settled the dialog's frame.
                placing_ = true;
                QMetaObject::invokeMethod(this, &DesktopOverlay::placeAgain, Qt::QueuedConnection);
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopOverlay::placeAgain() {
    placing_ = false;
    if (!text_.isEmpty()) showText(origin_.x(), origin_.y(), text_);
}

void DesktopOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(255, 0, 0));
    painter.setFont(textFont());
    const QFontMetrics metrics(textFont());
    // The window may be only the on-screen part of the text box, which may
    // itself have stepped aside from a dialog.
    const QPoint shift = drawnAt_ - geometry().topLeft();
    painter.drawText(shift.x(), shift.y() + metrics.ascent(), text_);
}
