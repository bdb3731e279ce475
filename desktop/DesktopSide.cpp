#include "desktop/DesktopSide.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

#include "bridge/RecordText.h"
#include "desktop/AlarmNotice.h"
#include "desktop/TIconForm.h"
#include "desktop/WindowActivation.h"

namespace {
QSize PrimaryScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize(0, 0);
}
}  // namespace

DesktopSide::DesktopSide(QWidget& window, TIconForm& tray) : window_(window), tray_(tray) {}

DesktopSide::~DesktopSide() = default;

void DesktopSide::showTip(const AlarmCheck& check) {
    if (check.pending) tray_.SetTip(check.tip);
}

void DesktopSide::showAlarm(const AlarmCheck& check) {
    showTip(check);
    if (check.due) {
        const QString message = RecordText(AlarmMessage(*check.due));
        const QSize screen = PrimaryScreenSize();
        const ScreenPoint at =
            AlarmMessagePosition(screen.width(), screen.height(),
                                 QFontMetrics(window_.font()).horizontalAdvance(message));
        message_.ShowDesktopMessage(at.x, at.y, message);
    }
    if (notice_ != nullptr && QApplication::activeModalWidget() == nullptr) {
        notice_->follow(check.due);
    }
}

void DesktopSide::notifyThrough(NotificationServer& server) {
    notice_ = std::make_unique<AlarmNotice>(server);
    connect(notice_.get(), &AlarmNotice::windowRequested, this, &DesktopSide::bringForward);
    connect(notice_.get(), &AlarmNotice::acknowledgeRequested, this,
            &DesktopSide::acknowledgeRequested);
}

void DesktopSide::bringForward(const LauncherTokens& tokens) {
    BringWindowForward(window_, tokens, [this] { tray_.RestoreFromTray(); });
}
