#pragma once
// The notification-area icon: its tip (today's pending record), its menu, and
// hiding the main window into it.

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/TrayHost.h"

class QAction;
class QMenu;
class QSessionManager;
class QTimer;
class QWidget;

// How long a start without a notification area waits for one: at log-on the
// panel often comes after the programs it starts.
inline constexpr std::chrono::milliseconds kTrayWait{30000};

class TIconForm : public QObject {
    Q_OBJECT

  public:
    // The tip starts as the owner's caption, or the application title without one.
    explicit TIconForm(QWidget* owner = nullptr);
    ~TIconForm() override;

    // The icon's menu: while records are due, one « Acquitter : 15H ... »
    // each and « Rappeler dans » first; then "Fermer menu", "Restaurer",
    // « Son de l'alarme » (checkable), "Quitter".
    QMenu* PopupMenu = nullptr;
    // The whole text last given to SetTip (Windows-1252 bytes); empty until then.
    std::string TipText;

    // Shows the icon and hides the main window into it.
    void HideToTray(QObject* Sender = nullptr);
    // Brings the main window back, un-minimized and in front; removes the icon.
    void RestoreFromTray();
    // The menu at the mouse cursor; returns when it closes.
    void ShowTrayMenu();
    // Keeps the whole text; the icon shows its first 63 characters.
    void SetTip(const std::string& text);
    void RestoreClick(QObject* Sender = nullptr);
    void CloseClick(QObject* Sender = nullptr);

    // The due records the menu offers to acknowledge and put off (record
    // lines, in list order); none takes the entries away. The menu changes
    // only when the records do.
    void showDueRecords(const std::vector<std::string>& lines);
    // « Son de l'alarme » checked or not, as the state says; no signal.
    void showSoundOn(bool on);
    // The « Rappeler dans » choices, in minutes.
    static constexpr int kSnoozeMinutes[] = {5, 10, 15, 30, 60};

    // The window that HideToTray hides and RestoreFromTray shows, and the
    // question asked when the session ends (false refuses the log-off).
    void setMainWindow(QWidget* window, std::function<bool()> closeQuery);

    // Whether a notification area is there to hide into; tests may force it.
    bool trayAvailable() const;
    void forceTrayAvailable(std::optional<bool> available);
    // Without a notification area, watches for one for `limit`; `noTray` runs
    // only if none came by then. The icon, already shown, docks by itself,
    // and a notification area that comes later still takes a minimized main
    // window into it.
    void waitForTray(std::chrono::milliseconds limit, std::function<void()> noTray);

    // The icon image, drawn once.
    static QIcon calepinIcon();
    // The first 63 characters of a Windows-1252 tip, for display.
    static QString cutTip(const std::string& text);

  signals:
    // Chosen in the menu: « Acquitter : ... » of this record line, « Rappeler
    // dans » for the due records, « Son de l'alarme » checked or not.
    void acknowledgeRequested(const std::string& line);
    void snoozeRequested(const std::vector<std::string>& lines, int minutes);
    void soundToggled(bool on);

  private:
    void buildAlarmEntries();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void commitData(QSessionManager& manager);
    void showTip(const QString& tip);
    // What to do when a notification area may have come.
    void trayChanged();
    void dbusGraceOver();
    void trayWaitOver();
    // Watches while something waits for a notification area, never after.
    void watchWhileAwaited();
    void makeIcon();
    void takeMinimizedWindow();

    QSystemTrayIcon* icon_ = nullptr;
    bool overDBus_ = false;
    TipReader tipReader_ = TipReader::QtGuess;
    bool shown_ = false;
    QString tip_;
    // The tip as the menu's first line, only where the host shows no tooltip.
    QAction* tipLine_ = nullptr;
    // The entries of the due records, and what they stand above.
    std::vector<std::string> dueLines_;
    std::vector<QAction*> acknowledgeEntries_;
    QMenu* snoozeMenu_ = nullptr;
    QAction* soundEntry_ = nullptr;
    QPointer<QWidget> mainWindow_;
    std::function<bool()> closeQuery_;
    std::optional<bool> forcedAvailable_;
    // Only while the icon waits for a notification area or a start waits
    // for one with a limit.
    TrayHostWatch* watch_ = nullptr;
    // A tray seen through XEmbed alone, waiting for its D-Bus side.
    QTimer* dbusGrace_ = nullptr;
    // The limit of waitForTray.
    QTimer* trayWait_ = nullptr;
    // When the icon was last activated, to tell a double click's second half.
    std::optional<std::chrono::steady_clock::time_point> lastTrigger_;
    std::function<void()> noTray_;
};
