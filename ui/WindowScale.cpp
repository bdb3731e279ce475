/*
 * Steps a zoom factor through a fixed table and shifts a window back into its screen's available
 * area; the two jobs share no state.
 */
#include "ui/WindowScale.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <array>

namespace {
// Keep ascending: NextZoom returns the first match of a scan from either end.
constexpr std::array kZoomSteps{1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};
// A size reached by hand within this of a step counts as that step.
constexpr double kNearStep = 0.02;
}  // namespace

double NextZoom(double current, int direction, double normal) {
    if (direction == 0) return normal;
    if (direction > 0) {
        for (const double step : kZoomSteps) {
            // From 1.49, 1.5 is not above 1.51, so the result is 1.75.
            if (step > current + kNearStep) return step;
        }
        return kZoomSteps.back();
    }
    for (auto step = kZoomSteps.rbegin(); step != kZoomSteps.rend(); ++step) {
        if (*step < current - kNearStep) return *step;
    }
    return kZoomSteps.front();
}

QPoint WhollyInside(const QRect& frame, const QRect& available) {
    // QRect::right() is left + width - 1, hence the + 1. The outer max wins for a frame too wide
    // to fit, pinning its left edge.
    const int x =
        std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y =
        std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

void PlaceWhollyOnScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    QRect frame = window.frameGeometry();
    // Equal sizes mean the geometry holds no frame yet, so only a title bar's height is added.
    if (frame.size() == window.size()) {
        const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
        frame = QRect(window.pos(), window.size() + QSize(0, title));
    }
    const QPoint place = WhollyInside(frame, screen->availableGeometry());
    if (place != window.pos()) window.move(place);
}
