#include "desktop/DesktopMessage.h"

#include <QPointer>

#include "desktop/DesktopOverlay.h"

namespace {
QPointer<DesktopOverlay>& Overlay() {
    static QPointer<DesktopOverlay> overlay;
    return overlay;
}
}  // namespace

void ShowDesktopMessage(int x, int y, const QString& text) {
    QPointer<DesktopOverlay>& overlay = Overlay();
    if (text.isEmpty()) {
        // Clearing takes the window away, so nothing of it outlives the program.
        delete overlay.data();
        return;
    }
    if (overlay.isNull()) overlay = new DesktopOverlay;
    overlay->showText(x, y, text);
}

void ClearDesktopMessage() { ShowDesktopMessage(0, 0, QString()); }
