/*
 * Finds alarm overlays by walking the application's top-level widgets, so a test needs no pointer
 * from their owner.
 */
#include "tests/support/OverlayFinder.h"

#include <QApplication>

#include "desktop/DesktopOverlay.h"

DesktopOverlay* Overlay() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* overlay = qobject_cast<DesktopOverlay*>(w)) return overlay;
    }
    return nullptr;
}

DesktopOverlay* ShownOverlay() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A hidden overlay is passed over, so a shown one later in the list is still found.
        if (auto* overlay = qobject_cast<DesktopOverlay*>(w); overlay && overlay->isVisible())
            return overlay;
    }
    return nullptr;
}

int ShownOverlayCount() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<DesktopOverlay*>(w) != nullptr && w->isVisible()) ++count;
    }
    return count;
}
