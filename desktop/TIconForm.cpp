#include "desktop/TIconForm.h"

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSessionManager>
#include <QStyleHints>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "bridge/RecordText.h"

// The image lives in a static library: register it before the first use.
static void LoadIconResource() { Q_INIT_RESOURCE(calepin); }

namespace {
constexpr std::size_t kTipLength = 63;
constexpr std::chrono::milliseconds kTrayPoll{250};
// Xfce's panel owns the XEmbed selection and the StatusNotifierItem watcher
// one after the other: a tray seen only through XEmbed gets this long for
// its D-Bus side to come before the icon settles for XEmbed.
constexpr std::chrono::milliseconds kDBusGrace{1500};

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// The same question Qt asks before it makes its first icon, on the desktop
// platforms where it asks it.
bool StatusNotifierHostPresent() {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcher)) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// The name of the process that owns a D-Bus name, empty when unknown.
QString ProcessOwning(const QString& service) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus == nullptr) return {};
    const QDBusReply<uint> pid = bus->servicePid(service);
    if (!pid.isValid()) return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}

// The name of the process whose X client made `window`, empty when the
// server does not tell (X-Resource).
QString ProcessOfWindow(xcb_connection_t* connection, xcb_window_t window) {
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_res_query_client_ids_reply_t* reply = xcb_res_query_client_ids_reply(
        connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr);
    if (reply == nullptr) return {};
    QString name;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0 ||
            xcb_res_client_id_value_value_length(ids.data) < 1) {
            continue;
        }
        QFile comm(QStringLiteral("/proc/%1/comm").arg(*xcb_res_client_id_value_value(ids.data)));
        if (comm.open(QIODevice::ReadOnly)) name = QString::fromLocal8Bit(comm.readAll().trimmed());
        break;
    }
    free(reply);
    return name;
}

// Whether an XEmbed notification area owns its selection on the first screen.
// KDE's proxy from XEmbed to StatusNotifierItems owns it too, but only hands
// icons on to the StatusNotifierItem host, and never retries a failed
// registration: it is no notification area of its own, so the icon waits for
// the host as for a late tray.
bool XEmbedTrayPresent() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return false;
    static constexpr char kSelection[] = "_NET_SYSTEM_TRAY_S0";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof kSelection - 1, kSelection), nullptr);
    if (atom == nullptr) return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_NONE) return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t window = owner != nullptr ? owner->owner : xcb_window_t{XCB_NONE};
    free(owner);
    if (window == XCB_NONE) return false;
    return ProcessOfWindow(connection, window) != QLatin1String("xembedsniproxy");
}

// Sessions whose window manager may ignore a minimize request (sway does):
// the icon stays while the window is shown, and a click on it hides the window.
bool MinimizeMayBeIgnored() { return qEnvironmentVariableIsSet("WAYLAND_DISPLAY"); }
}  // namespace

TIconForm::TIconForm(QWidget* owner) : QObject(owner) {
    PopupMenu = new QMenu;
    PopupMenu->setObjectName(QStringLiteral("TrayMenu"));
    PopupMenu->addAction(QStringLiteral("Fermer menu"));
    // Queued: each may remove the icon, whose own event handler (XEmbed) or
    // D-Bus menu object (StatusNotifierItem) is still on the stack when an
    // entry is chosen.
    connect(
        PopupMenu->addAction(QStringLiteral("Restaurer")), &QAction::triggered, this,
        [this] { RestoreClick(this); }, Qt::QueuedConnection);
    connect(
        PopupMenu->addAction(QStringLiteral("Quitter")), &QAction::triggered, this,
        [this] { CloseClick(this); }, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TIconForm::commitData,
            Qt::DirectConnection);

    trayPoll_ = new QTimer(this);
    trayPoll_->setInterval(kTrayPoll);
    connect(trayPoll_, &QTimer::timeout, this, &TIconForm::watchTray);

    showTip(owner != nullptr ? owner->windowTitle() : QCoreApplication::applicationName());
    // Qt decides once per process, when it makes its first icon, whether icons
    // go to a StatusNotifierItem host over D-Bus or to an XEmbed tray, and
    // never asks again. Made before any tray is there, the icon would be bound
    // to XEmbed for good, and a D-Bus host coming later (waybar, Xfce's panel)
    // would never get it. So the icon is made only once a tray of either kind
    // is there.
    if (StatusNotifierHostPresent() || XEmbedTrayPresent()) {
        makeIcon();
    } else {
        trayPoll_->start();
    }
}

TIconForm::~TIconForm() {
    if (icon_ != nullptr) icon_->hide();
    delete PopupMenu;
}

void TIconForm::watchTray() {
    using Clock = std::chrono::steady_clock;
    if (icon_ == nullptr) {
        bool ready = StatusNotifierHostPresent();
        if (!ready && XEmbedTrayPresent()) {
            if (!xembedSince_) xembedSince_ = Clock::now();
            ready = Clock::now() - *xembedSince_ >= kDBusGrace;
        } else {
            xembedSince_.reset();
        }
        if (ready) makeIcon();
    }
    if (waitUntil_) {
        const bool arrived = trayAvailable();
        if (arrived || Clock::now() >= *waitUntil_) {
            waitUntil_.reset();
            // Taken out first: the step may start another wait.
            const auto noTray = std::exchange(noTray_, nullptr);
            if (!arrived && noTray) noTray();
        }
    }
    if (icon_ != nullptr && !waitUntil_) trayPoll_->stop();
}

void TIconForm::makeIcon() {
    if (icon_ != nullptr) return;
    overDBus_ = StatusNotifierHostPresent();
    // Asked once: the host's answer costs D-Bus round trips, and the tip
    // changes at every tick. The watcher belongs to the host's process.
    if (overDBus_) tipReader_ = tipReaderOf(ProcessOwning(kWatcher));
    if (tipReader_ == TipReader::NoTooltip) {
        QAction* first = PopupMenu->actions().constFirst();
        tipLine_ = new QAction(PopupMenu);
        tipLine_->setEnabled(false);
        PopupMenu->insertAction(first, tipLine_);
        PopupMenu->insertSeparator(first);
    }
    icon_ = new QSystemTrayIcon(calepinIcon(), this);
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

QString TIconForm::tipFor(const QString& plain, TipReader reader) {
    switch (reader) {
        case TipReader::Markup:
            return plain.toHtmlEscaped();
        case TipReader::QtGuess:
            // Escaped only when Qt would take it for rich text; blanks kept.
            return Qt::mightBeRichText(plain) ? Qt::convertFromPlainText(plain) : plain;
        case TipReader::Plain:
        case TipReader::NoTooltip:
            break;
    }
    return plain;
}

// Each host seen, by the name of the process that owns the watcher: waybar
// hands the title to GTK as markup; LXQt's panel sets it as a widget's
// tooltip, which Qt reads as rich text when it looks like some; Plasma (its
// watcher lives in kded5) and Xfce's panel show the title as text; GNOME's
// AppIndicator extension (inside gnome-shell) shows none.
TIconForm::TipReader TIconForm::tipReaderOf(const QString& process) {
    static const std::pair<QLatin1String, TipReader> kHosts[] = {
        {QLatin1String("waybar"), TipReader::Markup},
        {QLatin1String("lxqt-panel"), TipReader::QtGuess},
        {QLatin1String("gnome-shell"), TipReader::NoTooltip},
        {QLatin1String("kded5"), TipReader::Plain},
        {QLatin1String("xfce4-panel"), TipReader::Plain},
    };
    for (const auto& [name, reader] : kHosts) {
        if (process == name) return reader;
    }
    return TipReader::Plain;
}

// Qt turns the label's first '&' into the menu's mnemonic mark '_'; GNOME's
// extension drops the first '_' that stands before another character. A
// leading '&' is the one dropped, and the text's own '&' and '_' stay.
QString TIconForm::menuLineFor(const QString& plain) { return QLatin1Char('&') + plain; }

void TIconForm::showTip(const QString& tip) {
    tip_ = tip.left(kTipLength);
    if (tipLine_ != nullptr) tipLine_->setText(menuLineFor(tip_));
    if (icon_ == nullptr) return;
    icon_->setToolTip(tipFor(tip_, tipReader_));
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
}

void TIconForm::waitForTray(std::chrono::milliseconds limit, std::function<void()> noTray) {
    waitUntil_.reset();
    noTray_ = nullptr;
    if (trayAvailable()) return;
    // Polled: a notification area may come through the X selection or over
    // D-Bus, and Qt tells about neither.
    waitUntil_ = std::chrono::steady_clock::now() + limit;
    noTray_ = std::move(noTray);
    trayPoll_->start();
}

bool TIconForm::waitingForTray() const { return waitUntil_.has_value(); }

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
