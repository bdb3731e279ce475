#pragma once
// The main window's side on the desktop, the one place the tick's result goes:
// the notification-area tip, the alarm text above every window and the due
// record's desktop notification; and the way back from the desktop, bringing
// the window forward and acknowledging from the notification.

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "core/Alarm.h"
#include "desktop/ApplicationService.h"
#include "desktop/DesktopMessage.h"

class AlarmNotice;
class AlarmSound;
class NotificationServer;
class QWidget;
class TIconForm;

class DesktopSide : public QObject, public AlarmWindowSide {
    Q_OBJECT

  public:
    // `window` gives the alarm text's measure (its font) and is what comes
    // forward; `tray` carries the tip. Both outlive this side.
    DesktopSide(QWidget& window, TIconForm& tray);
    ~DesktopSide() override;

    // The tip, then the due record's message, then the tray's due entries,
    // its notification and the sound for the records that became due; the
    // last three stay as they are while one of the program's boxes is open
    // (the day editor holds its day out of the list).
    void showAlarm(const AlarmCheck& check) override;
    // The tip alone, when something is pending: the check at creation.
    void showTip(const AlarmCheck& check);

    // The alarm text, also erased when the record is acknowledged.
    DesktopMessage& message() { return message_; }
    void ClearDesktopMessage() { message_.ClearDesktopMessage(); }

    // Notifies the due record through `server` from the next tick on; none
    // is posted before. `server` outlives this side.
    void notifyThrough(NotificationServer& server);

    // Out of the notification area or out of minimized, in front.
    void bringForward(const LauncherTokens& tokens);

  signals:
    // "Acquitter" was chosen for this due record, in its notification or
    // in the tray's menu.
    void acknowledgeRequested(const std::string& line);
    // « Rappeler dans » was chosen for these records.
    void snoozeRequested(const std::vector<std::string>& lines, int minutes);
    // « Son de l'alarme » was checked or unchecked.
    void soundToggled(bool on);

  private:
    void playSound();

    QWidget& window_;
    TIconForm& tray_;
    DesktopMessage message_;
    std::unique_ptr<AlarmNotice> notice_;
    // Made at the first sound: its thread waits for nothing before.
    std::unique_ptr<AlarmSound> sound_;
    // The due records of the last check: the sound plays for the others.
    std::vector<std::string> sounded_;
};
