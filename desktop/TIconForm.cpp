#include "desktop/TIconForm.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSessionManager>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "bridge/RecordText.h"
#include "core/AgendaRecord.h"
#include "desktop/TrayHost.h"

// The image lives in a static library: register it before the first use.
static void LoadIconResource() { Q_INIT_RESOURCE(calepin); }

namespace {
constexpr std::size_t kTipLength = 63;
// Xfce's panel owns the XEmbed selection and the StatusNotifierItem watcher
// one after the other: a tray seen only through XEmbed gets this long for
// its D-Bus side to come before the icon settles for XEmbed.
constexpr std::chrono::milliseconds kDBusGrace{1500};

constexpr qsizetype kEntryTextLength = 60;

// « 15H Réunion budget »: the record as plain text for a menu entry, where a
// "&" would mark a key and a tab start a shortcut.
QString EntryText(const std::string& line) {
    QString text = RecordText(HourField(line)).trimmed() + QLatin1Char(' ') +
                   RecordText(ActionText(line)).simplified();
    if (text.size() > kEntryTextLength) text = text.left(kEntryTextLength - 1) + QChar(0x2026);
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString SnoozeText(int minutes) {
    return minutes == 60 ? QStringLiteral("1 heure") : QStringLiteral("%1 minutes").arg(minutes);
}

// Sessions whose window manager may ignore a minimize request (sway does):
// the icon stays while the window is shown, and a click on it hides the window.
bool MinimizeMayBeIgnored() { return qEnvironmentVariableIsSet("WAYLAND_DISPLAY"); }
}  // namespace

TIconForm::TIconForm(QWidget* owner) : QObject(owner) {
    PopupMenu = new QMenu;
    PopupMenu->setObjectName(QStringLiteral("TrayMenu"));
    buildAlarmEntries();
    PopupMenu->addAction(QStringLiteral("Fermer menu"));
    // Queued: each may remove the icon, whose own event handler (XEmbed) or
    // D-Bus menu object (StatusNotifierItem) is still on the stack when an
    // entry is chosen.
    connect(
        PopupMenu->addAction(QStringLiteral("Restaurer")), &QAction::triggered, this,
        [this] { RestoreClick(this); }, Qt::QueuedConnection);
    soundEntry_ = PopupMenu->addAction(QStringLiteral("Son de l'alarme"));
    soundEntry_->setCheckable(true);
    soundEntry_->setChecked(true);
    connect(soundEntry_, &QAction::toggled, this, &TIconForm::soundToggled, Qt::QueuedConnection);
    connect(
        PopupMenu->addAction(QStringLiteral("Quitter")), &QAction::triggered, this,
        [this] { CloseClick(this); }, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TIconForm::commitData,
            Qt::DirectConnection);

    dbusGrace_ = new QTimer(this);
    dbusGrace_->setObjectName(QStringLiteral("TrayDBusGrace"));
    dbusGrace_->setSingleShot(true);
    // Never short: a coarse timer may fire 5 % early.
    dbusGrace_->setTimerType(Qt::PreciseTimer);
    dbusGrace_->setInterval(kDBusGrace);
    connect(dbusGrace_, &QTimer::timeout, this, &TIconForm::dbusGraceOver);
    trayWait_ = new QTimer(this);
    trayWait_->setObjectName(QStringLiteral("TrayWait"));
    trayWait_->setSingleShot(true);
    trayWait_->setTimerType(Qt::PreciseTimer);
    connect(trayWait_, &QTimer::timeout, this, &TIconForm::trayWaitOver);

    showTip(owner != nullptr ? owner->windowTitle() : QCoreApplication::applicationName());
    // Qt decides once per process, when it makes its first icon, whether icons
    // go to a StatusNotifierItem host over D-Bus or to an XEmbed tray, and
    // never asks again. Made before any tray is there, the icon would be bound
    // to XEmbed for good, and a D-Bus host coming later (waybar, Xfce's panel)
    // would never get it. So the icon is made only once a tray of either kind
    // is there.
    const auto present = [] { return StatusNotifierHostPresent() || XEmbedTrayPresent(); };
    if (!present()) {
        // Asked again once watched: one that came in between would go unseen.
        watchWhileAwaited();
        if (!present()) return;
    }
    makeIcon();
    watchWhileAwaited();
}

// Made with the menu, before any icon: a D-Bus host gets the submenu only
// if it is there when the icon publishes the menu. Hidden while nothing is due.
void TIconForm::buildAlarmEntries() {
    snoozeMenu_ = PopupMenu->addMenu(QStringLiteral("Rappeler dans"));
    snoozeMenu_->setObjectName(QStringLiteral("SnoozeMenu"));
    for (const int minutes : kSnoozeMinutes) {
        connect(
            snoozeMenu_->addAction(SnoozeText(minutes)), &QAction::triggered, this,
            [this, minutes] {
                if (!dueLines_.empty()) emit snoozeRequested(dueLines_, minutes);
            },
            Qt::QueuedConnection);
    }
    snoozeMenu_->menuAction()->setVisible(false);
}

void TIconForm::showDueRecords(const std::vector<std::string>& lines) {
    if (lines == dueLines_) return;
    dueLines_ = lines;
    for (QAction* entry : acknowledgeEntries_) {
        PopupMenu->removeAction(entry);
        // Later: a menu entry chosen may still be on the stack.
        entry->deleteLater();
    }
    acknowledgeEntries_.clear();
    for (const std::string& line : lines) {
        auto* entry = new QAction(QStringLiteral("Acquitter : ") + EntryText(line), PopupMenu);
        // Queued: acknowledging changes this menu.
        connect(
            entry, &QAction::triggered, this, [this, line] { emit acknowledgeRequested(line); },
            Qt::QueuedConnection);
        PopupMenu->insertAction(snoozeMenu_->menuAction(), entry);
        acknowledgeEntries_.push_back(entry);
    }
    snoozeMenu_->menuAction()->setVisible(!lines.empty());
}

void TIconForm::showSoundOn(bool on) {
    if (soundEntry_->isChecked() == on) return;
    const QSignalBlocker quiet(soundEntry_);
    soundEntry_->setChecked(on);
}

TIconForm::~TIconForm() {
    if (icon_ != nullptr) icon_->hide();
    delete PopupMenu;
}

void TIconForm::watchWhileAwaited() {
    const bool awaited = icon_ == nullptr || trayWait_->isActive();
    if (awaited && watch_ == nullptr) {
        watch_ = new TrayHostWatch(this);
        connect(watch_, &TrayHostWatch::changed, this, &TIconForm::trayChanged);
    } else if (!awaited && watch_ != nullptr) {
        // Later: this may run inside the watch's own signal.
        disconnect(watch_, nullptr, this, nullptr);
        watch_->deleteLater();
        watch_ = nullptr;
    }
}

void TIconForm::trayChanged() {
    if (icon_ == nullptr) {
        if (StatusNotifierHostPresent()) {
            makeIcon();
        } else if (XEmbedTrayPresent()) {
            if (!dbusGrace_->isActive()) dbusGrace_->start();
        } else {
            dbusGrace_->stop();
        }
    }
    if (trayWait_->isActive() && trayAvailable()) {
        trayWait_->stop();
        noTray_ = nullptr;
    }
    watchWhileAwaited();
}

// The XEmbed tray no D-Bus side joined: the icon goes there, if it stayed.
void TIconForm::dbusGraceOver() {
    if (icon_ == nullptr && (StatusNotifierHostPresent() || XEmbedTrayPresent())) makeIcon();
    watchWhileAwaited();
}

void TIconForm::trayWaitOver() {
    const bool arrived = trayAvailable();
    // Taken out first: the step may start another wait.
    const auto noTray = std::exchange(noTray_, nullptr);
    if (!arrived && noTray) noTray();
    watchWhileAwaited();
}

void TIconForm::makeIcon() {
    if (icon_ != nullptr) return;
    dbusGrace_->stop();
    overDBus_ = StatusNotifierHostPresent();
    // Asked once: the host's answer costs D-Bus round trips, and the tip
    // changes at every tick. The watcher belongs to the host's process.
    if (overDBus_) tipReader_ = TipReaderOf(StatusNotifierHostProcess());
    if (tipReader_ == TipReader::NoTooltip) {
        QAction* first = PopupMenu->actions().constFirst();
        tipLine_ = new QAction(PopupMenu);
        tipLine_->setEnabled(false);
        PopupMenu->insertAction(first, tipLine_);
        PopupMenu->insertSeparator(first);
    }
    icon_ = new QSystemTrayIcon(calepinIcon(), this);
    icon_->setObjectName(QStringLiteral("TrayIcon"));
    // Queued: on X11 the icon's click arrives inside the event handler of the
    // icon's own embedded window, and "Restaurer" removes the icon, which
    // destroys that window. Run from that handler, the menu's nested loop would
    // destroy the window while its handler is still on the stack.
    connect(icon_, &QSystemTrayIcon::activated, this, &TIconForm::iconActivated,
            Qt::QueuedConnection);
    // A D-Bus host draws the menu itself, at the icon, and never asks for it
    // otherwise; Qt publishes it only as the icon's context menu. Under XEmbed
    // the right click opens it here, once.
    if (overDBus_) icon_->setContextMenu(PopupMenu);
    showTip(tip_);
    if (shown_) icon_->show();
    takeMinimizedWindow();
}

// A notification area that comes after the window was left minimized for want
// of one takes it, as one there in time would have.
void TIconForm::takeMinimizedWindow() {
    if (mainWindow_ != nullptr && mainWindow_->isVisible() && mainWindow_->isMinimized() &&
        trayAvailable()) {
        HideToTray(this);
    }
}

QIcon TIconForm::calepinIcon() {
    LoadIconResource();
    return QIcon(QStringLiteral(":/calepin/calepin.png"));
}

QString TIconForm::cutTip(const std::string& text) {
    return RecordText(std::string_view(text).substr(0, kTipLength));
}

void TIconForm::showTip(const QString& tip) {
    tip_ = tip.left(kTipLength);
    if (tipLine_ != nullptr) tipLine_->setText(MenuLineFor(tip_));
    if (icon_ == nullptr) return;
    // Only when it changes: the tip is set at every tick, and each change
    // over D-Bus has the host ask for it again.
    const QString shown = TipFor(tip_, tipReader_);
    if (icon_->toolTip() != shown) icon_->setToolTip(shown);
}

bool TIconForm::trayAvailable() const {
    if (forcedAvailable_) return *forcedAvailable_;
    // Before the icon is made, asking Qt would make it decide for good.
    if (icon_ == nullptr) return StatusNotifierHostPresent() || XEmbedTrayPresent();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TIconForm::forceTrayAvailable(std::optional<bool> available) {
    forcedAvailable_ = available;
    if (available.value_or(false)) {
        makeIcon();
        takeMinimizedWindow();
    }
    // As when a notification area comes: a wait for one ends.
    trayChanged();
}

void TIconForm::waitForTray(std::chrono::milliseconds limit, std::function<void()> noTray) {
    trayWait_->stop();
    noTray_ = nullptr;
    if (!trayAvailable()) {
        noTray_ = std::move(noTray);
        trayWait_->start(limit);
    }
    watchWhileAwaited();
}

void TIconForm::setMainWindow(QWidget* window, std::function<bool()> closeQuery) {
    mainWindow_ = window;
    closeQuery_ = std::move(closeQuery);
}

void TIconForm::HideToTray(QObject*) {
    shown_ = true;
    if (icon_ != nullptr) icon_->show();
    // Without a notification area the window could never be brought back.
    if (mainWindow_ != nullptr && trayAvailable()) mainWindow_->hide();
}

void TIconForm::RestoreFromTray() {
    if (mainWindow_ != nullptr) {
        // Not minimized before it is shown: a hidden window still marked
        // minimized is mapped iconic on X, and mutter keeps it minimized.
        if (mainWindow_->isMinimized()) {
            mainWindow_->setWindowState(mainWindow_->windowState() & ~Qt::WindowMinimized);
        }
        mainWindow_->show();
    }
    // Where minimizing may do nothing, the icon is the way back into the tray.
    if (!MinimizeMayBeIgnored() || mainWindow_ == nullptr) {
        shown_ = false;
        if (icon_ != nullptr) icon_->hide();
    }
    if (mainWindow_ != nullptr) {
        mainWindow_->raise();
        mainWindow_->activateWindow();
    }
}

void TIconForm::ShowTrayMenu() { PopupMenu->exec(QCursor::pos()); }

void TIconForm::SetTip(const std::string& text) {
    TipText = text;
    showTip(cutTip(text));
}

void TIconForm::RestoreClick(QObject*) { RestoreFromTray(); }

// exit(), not quit(): quit() would close the windows first, and so ask the
// main window's close query, which "Quitter" never does.
void TIconForm::CloseClick(QObject*) { QCoreApplication::exit(0); }

void TIconForm::iconActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) {
        // Some hosts activate on each click of a double click (GNOME's
        // AppIndicator extension, the first time): one gesture, one action,
        // or the second would put the window just shown back into the tray.
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::milliseconds doubleClick{
            QGuiApplication::styleHints()->mouseDoubleClickInterval()};
        if (lastTrigger_ && now - *lastTrigger_ < doubleClick) return;
        lastTrigger_ = now;
        // The icon stays beside a shown window only where minimizing may be
        // ignored: there its click puts the window back into the tray.
        if (mainWindow_ != nullptr && mainWindow_->isVisible() && !mainWindow_->isMinimized() &&
            MinimizeMayBeIgnored()) {
            HideToTray(this);
        } else {
            RestoreFromTray();
        }
    } else if (reason == QSystemTrayIcon::Context && !overDBus_) {
        ShowTrayMenu();
    }
}

void TIconForm::commitData(QSessionManager& manager) {
    // The query belongs to the main window: once the window is gone, never call it.
    if (!closeQuery_ || mainWindow_ == nullptr) return;
    if (manager.allowsInteraction()) {
        const bool mayEnd = closeQuery_();
        manager.release();
        if (!mayEnd) manager.cancel();
    }
}
