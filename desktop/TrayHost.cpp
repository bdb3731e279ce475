#include "desktop/TrayHost.h"

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTextDocument>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "desktop/XcbAtom.h"

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr std::string_view kSelection = "_NET_SYSTEM_TRAY_S0";
const QString kBus = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
// A host registers with the watcher just after it takes its name, or just
// after the watcher comes; checked again this long after either, as a
// watcher may not say when it has a host.
constexpr std::chrono::milliseconds kHostChecks[] = {
    std::chrono::milliseconds{100}, std::chrono::milliseconds{500}, std::chrono::milliseconds{2000},
    std::chrono::milliseconds{5000}};

// Qt sends its icons over D-Bus only on these platforms.
bool StatusNotifierPlatform() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("wayland");
}

// The name of a process of this machine, empty when it is gone.
QString ProcessName(std::uint32_t pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}

// The process whose X client made `window`, 0 when the server does not tell
// (X-Resource).
std::uint32_t ProcessOfWindow(xcb_connection_t* connection, xcb_window_t window) {
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_res_query_client_ids_reply_t* reply = xcb_res_query_client_ids_reply(
        connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr);
    if (reply == nullptr) return 0;
    std::uint32_t pid = 0;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(ids.data) >= 1) {
            pid = *xcb_res_client_id_value_value(ids.data);
            break;
        }
    }
    std::free(reply);
    return pid;
}

}  // namespace

bool StatusNotifierHostPresent() {
    if (!StatusNotifierPlatform()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcher)) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool XEmbedTrayPresent() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    xcb_connection_t* connection = XcbConnection();
    if (connection == nullptr) return false;
    const xcb_atom_t selection = XcbAtom(connection, kSelection);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t window = owner != nullptr ? owner->owner : xcb_window_t{XCB_NONE};
    std::free(owner);
    if (window == XCB_NONE) return false;
    const std::uint32_t pid = ProcessOfWindow(connection, window);
    return pid == 0 || ProcessName(pid) != QLatin1String("xembedsniproxy");
}

QString StatusNotifierHostProcess() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus == nullptr) return {};
    const QDBusReply<uint> pid = bus->servicePid(kWatcher);
    return pid.isValid() ? ProcessName(pid.value()) : QString();
}

QString TipFor(const QString& plain, TipReader reader) {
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
TipReader TipReaderOf(const QString& process) {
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
QString MenuLineFor(const QString& plain) { return QLatin1Char('&') + plain; }

// The XEmbed tray's MANAGER message, which a tray broadcasts to the root
// window's StructureNotify listeners when it takes the selection.
class TrayHostWatch::ManagerFilter : public QAbstractNativeEventFilter {
  public:
    ManagerFilter(TrayHostWatch& watch, xcb_connection_t* connection)
        : watch_(watch),
          manager_(XcbAtom(connection, "MANAGER")),
          selection_(XcbAtom(connection, kSelection)) {
        // Qt listens there already for its own tray; a mask of ours would
        // replace this client's, so it is only added to.
        const xcb_window_t root = XcbRoot(connection);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, root), nullptr);
        if (attributes != nullptr &&
            (attributes->your_event_mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY) == 0) {
            const std::uint32_t mask =
                attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(connection);
        }
        std::free(attributes);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ManagerFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    ManagerFilter(const ManagerFilter&) = delete;
    ManagerFilter& operator=(const ManagerFilter&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type == manager_ && client->format == 32 &&
            client->data.data32[1] == selection_) {
            // Queued: the icon must not be made from inside the X event handler.
            QMetaObject::invokeMethod(&watch_, &TrayHostWatch::changed, Qt::QueuedConnection);
        }
        // Qt's own tray follows the same message.
        return false;
    }

  private:
    TrayHostWatch& watch_;
    const xcb_atom_t manager_;
    const xcb_atom_t selection_;
};

TrayHostWatch::TrayHostWatch(QObject* parent) : QObject(parent) {
    check_ = new QTimer(this);
    check_->setSingleShot(true);
    connect(check_, &QTimer::timeout, this, &TrayHostWatch::checkNow);
    if (StatusNotifierPlatform()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        auto* owner =
            new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &TrayHostWatch::watcherChanged);
        bus.connect(QString(), kWatcherPath, kWatcher,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
        followHostNames();
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (xcb_connection_t* connection = XcbConnection()) {
            manager_ = std::make_unique<ManagerFilter>(*this, connection);
        }
    }
}

TrayHostWatch::~TrayHostWatch() {
    if (!StatusNotifierPlatform()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.disconnect(QString(), kWatcherPath, kWatcher,
                   QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
    if (followingNames_) {
        bus.disconnect(kBus, kBusPath, kBus, QStringLiteral("NameOwnerChanged"), this,
                       SLOT(nameOwnerChanged(QString, QString, QString)));
    }
}

void TrayHostWatch::hostRegistered() { emit changed(); }

void TrayHostWatch::watcherChanged() {
    followHostNames();
    emit changed();
    checkSoon();
}

void TrayHostWatch::nameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
    if (newOwner.isEmpty()) return;
    if (name.startsWith(QLatin1String("org.kde.StatusNotifierHost-")) ||
        name.startsWith(QLatin1String("org.freedesktop.StatusNotifierHost-"))) {
        checkSoon();
    }
}

void TrayHostWatch::followHostNames() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool hostless = bus.isConnected() && bus.interface()->isServiceRegistered(kWatcher) &&
                          !StatusNotifierHostPresent();
    if (hostless == followingNames_) return;
    if (hostless) {
        bus.connect(kBus, kBusPath, kBus, QStringLiteral("NameOwnerChanged"), this,
                    SLOT(nameOwnerChanged(QString, QString, QString)));
    } else {
        bus.disconnect(kBus, kBusPath, kBus, QStringLiteral("NameOwnerChanged"), this,
                       SLOT(nameOwnerChanged(QString, QString, QString)));
    }
    followingNames_ = hostless;
}

void TrayHostWatch::checkSoon() {
    checksDone_ = 0;
    check_->start(kHostChecks[0]);
}

void TrayHostWatch::checkNow() {
    followHostNames();
    emit changed();
    if (++checksDone_ < std::size(kHostChecks)) {
        check_->start(kHostChecks[checksDone_] - kHostChecks[checksDone_ - 1]);
    }
}
