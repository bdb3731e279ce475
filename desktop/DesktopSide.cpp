/*
 * Spreads one alarm check over the tray, the text on the desktop, the notification and the sound,
 * and passes choices made in the tray or the notification on as its own signals. The tip and the
 * text follow each check, while the rest waits for modal boxes to close. What counts as new is
 * judged against sounded_, the due records kept from the last check that got that far.
 */
#include "desktop/DesktopSide.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "bridge/RecordText.h"
#include "desktop/AlarmNotice.h"
#include "desktop/AlarmSound.h"
#include "desktop/NotificationServer.h"
#include "desktop/TIconForm.h"
#include "desktop/WindowActivation.h"

namespace {
QSize PrimaryScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize(0, 0);
}
}  // namespace

DesktopSide::DesktopSide(QWidget& window, TIconForm& tray) : window_(window), tray_(tray) {
    connect(&tray_, &TIconForm::acknowledgeRequested, this, &DesktopSide::acknowledgeRequested);
    connect(&tray_, &TIconForm::snoozeRequested, this, &DesktopSide::snoozeRequested);
    connect(&tray_, &TIconForm::soundToggled, this, &DesktopSide::soundToggled);
}

// Defined here, where AlarmNotice and AlarmSound are complete types: the header only declares
// them, and unique_ptr cannot delete an incomplete type.
DesktopSide::~DesktopSide() = default;

void DesktopSide::showTip(const AlarmCheck& check) {
    if (check.pending) tray_.SetTip(check.tip);
}

void DesktopSide::showAlarm(const AlarmCheck& check) {
    showTip(check);
    tray_.showSoundOn(check.sound);
    if (check.due) {
        const QString message = RecordText(AlarmMessage(*check.due));
        const QSize screen = PrimaryScreenSize();
        const ScreenPoint at =
            AlarmMessagePosition(screen.width(), screen.height(),
                                 QFontMetrics(window_.font()).horizontalAdvance(message));
        message_.ShowDesktopMessage(at.x, at.y, message);
    }
    // Leaving before sounded_ is updated keeps a record that falls due behind a modal box new, so
    // it still sounds at the first check after the box closes.
    if (QApplication::activeModalWidget() != nullptr) return;
    tray_.showDueRecords(check.dueRecords);
    // Once when a record becomes due, not at every tick; again when a
    // snoozed one comes back.
    std::size_t newlyDue = 0;
    for (const std::string& line : check.dueRecords)
        if (std::find(sounded_.begin(), sounded_.end(), line) == sounded_.end()) ++newlyDue;
    const bool dueIsNew =
        check.due && std::find(sounded_.begin(), sounded_.end(), *check.due) == sounded_.end();
    // Only after both searches, which need the previous list. A record absent from one check is
    // forgotten here and counts as new on its return.
    sounded_ = check.dueRecords;
    // The notification carries the sound where the server plays it.
    const bool noticeSounds =
        check.sound && dueIsNew && notice_ != nullptr && notice_->wouldPost(check.due);
    if (notice_ != nullptr) notice_->follow(check.due, noticeSounds);
    // The notification's sound covers one record: with two newly due, 2 > 1 plays ours too; with
    // one, 1 > 1 stays silent.
    if (check.sound && newlyDue > (noticeSounds ? 1U : 0U)) playSound();
}

void DesktopSide::playSound() {
    if (sound_ == nullptr) sound_ = std::make_unique<AlarmSound>();
    sound_->play();
}

void DesktopSide::notifyThrough(NotificationServer& server) {
    notice_ = std::make_unique<AlarmNotice>(server);
    connect(notice_.get(), &AlarmNotice::windowRequested, this, &DesktopSide::bringForward);
    connect(notice_.get(), &AlarmNotice::acknowledgeRequested, this,
            &DesktopSide::acknowledgeRequested);
    connect(
        notice_.get(), &AlarmNotice::snoozeRequested, this,
        [this](const std::string& line, int minutes) { emit snoozeRequested({line}, minutes); });
    connect(&server, &NotificationServer::soundLeftToUs, this, &DesktopSide::playSound);
}

void DesktopSide::bringForward(const LauncherTokens& tokens) {
    BringWindowForward(window_, tokens, [this] { tray_.RestoreFromTray(); });
}
