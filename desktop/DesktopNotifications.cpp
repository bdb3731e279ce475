#include "desktop/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
constexpr auto kService = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr auto kInterface = "org.freedesktop.Notifications";
// The theme icon and launcher the program installs.
constexpr auto kIcon = "calepin";

QDBusMessage Call(const char* method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QLatin1String(method));
    // Only a server that runs: one started on demand may belong to another
    // desktop installed beside this one, and may never come up.
    call.setAutoStartService(false);
    return call;
}

template <typename Reply>
void OnReply(const QDBusPendingCall& call, QObject* context, std::function<void(Reply)> done) {
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const Reply reply = *finished;
                         if (!reply.isError()) done(reply);
                     });
}
}  // namespace

QString NotificationBody(const QString& text, const QStringList& capabilities) {
    return capabilities.contains(QLatin1String("body-markup")) ? text.toHtmlEscaped() : text;
}

DesktopNotifications::DesktopNotifications() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    const QString service = QLatin1String(kService);
    const QString path = QLatin1String(kPath);
    const QString interface = QLatin1String(kInterface);
    bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(service, path, interface, QStringLiteral("ActivationToken"), this,
                SLOT(onActivationToken(uint, QString)));
    bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
}

DesktopNotifications::~DesktopNotifications() {
    // One answered call to the bus: the calls sent before it, a last close
    // among them, have left the program when it ends.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() != nullptr) {
        bus.interface()->isServiceRegistered(QLatin1String(kService));
    }
}

void DesktopNotifications::notify(quint32 replacesId, const Notice& notice,
                                  std::function<void(quint32)> posted) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Asked at every notice: a server restarted since may read otherwise.
    OnReply<QDBusPendingReply<QStringList>>(
        bus.asyncCall(Call("GetCapabilities")), this,
        [this, replacesId, notice,
         posted = std::move(posted)](const QDBusPendingReply<QStringList>& capabilities) {
            send(replacesId, notice, capabilities.value(), posted);
        });
}

void DesktopNotifications::send(quint32 replacesId, const Notice& notice,
                                const QStringList& capabilities,
                                std::function<void(quint32)> posted) {
    QVariantMap hints;
    // Critical: kept until the user dismisses it, on every server.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(kIcon));
    QDBusMessage call = Call("Notify");
    call << QCoreApplication::applicationName() << replacesId << QString::fromLatin1(kIcon)
         << notice.summary << NotificationBody(notice.body, capabilities)
         << (capabilities.contains(QLatin1String("actions")) ? notice.actions : QStringList())
         << hints << qint32(-1);
    OnReply<QDBusPendingReply<uint>>(
        QDBusConnection::sessionBus().asyncCall(call), this,
        [posted = std::move(posted)](const QDBusPendingReply<uint>& id) {
            if (posted) posted(id.value());
        });
}

void DesktopNotifications::close(quint32 id) {
    QDBusMessage call = Call("CloseNotification");
    call << id;
    QDBusConnection::sessionBus().asyncCall(call);
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
    emit actionInvoked(id, action);
}

void DesktopNotifications::onActivationToken(uint id, const QString& token) {
    emit activationToken(id, token);
}

void DesktopNotifications::onClosed(uint id, uint) { emit closed(id); }
