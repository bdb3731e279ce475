#include "desktop/DesktopMessage.h"

#include "desktop/DesktopOverlay.h"

DesktopMessage::~DesktopMessage() { ClearDesktopMessage(); }

void DesktopMessage::ShowDesktopMessage(int x, int y, const QString& text) {
    if (text.isEmpty()) {
        // Clearing takes the window away, so nothing of it outlives the program.
        delete overlay_.data();
        return;
    }
    if (overlay_.isNull()) overlay_ = new DesktopOverlay;
    overlay_->showText(x, y, text);
}

void DesktopMessage::ClearDesktopMessage() { ShowDesktopMessage(0, 0, QString()); }
