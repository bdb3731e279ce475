#include "desktop/DesktopOverlay.h"

#include "desktop/AlarmAnnouncement.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
constexpr int kCellHeight = 48;
// Kept between the text and a dialog's frame, for shadows drawn outside it.
constexpr int kDialogMargin = 8;
// Enough for the beginning of a long record; the notification carries it whole.
constexpr int kMaxLines = 3;

QString WithoutTrailingSpaces(QString line) {
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    return line;
}

// At word boundaries where there are some, anywhere in a word too long for a line.
QStringList WrappedLines(const QString& text, const QFontMetrics& metrics, int width) {
    QTextLayout layout(text, DesktopOverlay::textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == kMaxLines - 1) {
            lines.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(WithoutTrailingSpaces(text.mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
    return lines;
}
}  // namespace

OverlayLayout LayOutOverlayText(QPoint at, const QString& text, const QRect& screen) {
    const QFontMetrics metrics(DesktopOverlay::textFont());
    const QRect oneLine(at, QSize(metrics.horizontalAdvance(text), kCellHeight));
    if (screen.isEmpty() || screen.contains(oneLine)) return {oneLine, {text}};
    OverlayLayout layout;
    layout.lines = WrappedLines(text, metrics, screen.width());
    int width = 0;
    for (const QString& line : layout.lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const QSize size(std::min(width, screen.width()),
                     kCellHeight * static_cast<int>(layout.lines.size()));
    // The least move that puts the box on the screen; the top wins when the
    // screen is lower than the box.
    const int left = std::max(screen.left(), std::min(at.x(), screen.right() + 1 - size.width()));
    const int top = std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - size.height()));
    layout.box = QRect(QPoint(left, top), size);
    return layout;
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

void DesktopOverlay::showText(int x, int y, const QString& text) {
    const bool changed = text != text_;
    text_ = text;
    origin_ = QPoint(x, y);
    QScreen* screen = QGuiApplication::primaryScreen();
    OverlayLayout layout = LayOutOverlayText(origin_, text, screen ? screen->geometry() : QRect());
    lines_ = std::move(layout.lines);
    QRect box = layout.box;
    if (screen != nullptr) {
        const QRect desktop = screen->virtualGeometry();
        box = ClearOf(box, dialogFrames(), desktop);
        drawnAt_ = box.topLeft();
        box = box.intersected(desktop);
    } else {
        drawnAt_ = box.topLeft();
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
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        painter.drawText(
            shift.x(), shift.y() + static_cast<int>(i) * kCellHeight + metrics.ascent(), lines_[i]);
    }
}
