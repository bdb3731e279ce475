/*
 * Answers the alarm code's questions about text and screen size and passes its tips and messages
 * on to the tray and the desktop.
 */
#include "ui/MainWindowAlarmSide.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "bridge/RecordText.h"
#include "desktop/DesktopMessage.h"
#include "desktop/TIconForm.h"

namespace {
// Without a primary screen the size is 0 by 0, so callers must cope with zero.
QSize PrimaryScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize(0, 0);
}
}  // namespace

void MainWindowAlarmSide::setTip(const std::string& tip) { tray_.SetTip(tip); }

// Measured on the converted text, the same that showDesktopMessage displays.
int MainWindowAlarmSide::textWidth(const std::string& message) {
    return QFontMetrics(window_.font()).horizontalAdvance(RecordText(message));
}

int MainWindowAlarmSide::screenWidth() { return PrimaryScreenSize().width(); }

int MainWindowAlarmSide::screenHeight() { return PrimaryScreenSize().height(); }

void MainWindowAlarmSide::showDesktopMessage(int x, int y, const std::string& message) {
    ShowDesktopMessage(x, y, RecordText(message));
}
