#include "desktop/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include "desktop/AlarmSound.h"

namespace {
constexpr auto kService = "org.freedesktop.Notifications";
constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr auto kInterface = "org.freedesktop.Notifications";
// The theme icon and launcher the program installs.
constexpr auto kIcon = "calepin";

// Through the bus, which starts a server installed to be started on demand
// (activation) when none runs yet; without one, the call fails at once. One
// of another desktop that never comes up fails it at the bus's timeout,
// with nothing waiting on it.
QDBusMessage Call(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                          QLatin1String(kInterface), QLatin1String(method));
}

template <typename Reply>
void OnReply(const QDBusPendingCall& call, QObject* context, std::function<void(Reply)> done) {
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         done(Reply(*finished));
                     });
}
}  // namespace

QString NotificationBody(const QString& text, const QStringList& capabilities) {
    return capabilities.contains(QLatin1String("body-markup")) ? text.toHtmlEscaped() : text;
}

DesktopNotifications::DesktopNotifications(const QString& busName) : busName_(busName) {
    QDBusConnection connection = bus();
    if (!connection.isConnected()) return;
    const QString service = QLatin1String(kService);
    const QString path = QLatin1String(kPath);
    const QString interface = QLatin1String(kInterface);
    // Made by name while no server may run: the bus matches the name's owner
    // of the moment, so a server started later is heard too.
    connection.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                       SLOT(onActionInvoked(uint, QString)));
    connection.connect(service, path, interface, QStringLiteral("ActivationToken"), this,
                       SLOT(onActivationToken(uint, QString)));
    connection.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                       SLOT(onClosed(uint, uint)));
    auto* watcher = new QDBusServiceWatcher(service, connection,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(
        watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& owner) { onOwnerChanged(owner); });
}

DesktopNotifications::~DesktopNotifications() {
    // One answered call to the bus: the calls sent before it, a last close
    // among them, have left the program when it ends.
    QDBusConnection connection = bus();
    if (connection.isConnected() && connection.interface() != nullptr) {
        connection.interface()->isServiceRegistered(QLatin1String(kService));
    }
}

QDBusConnection DesktopNotifications::bus() const {
    return busName_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName_);
}

void DesktopNotifications::notify(quint32 replacesId, const Notice& notice,
                                  std::function<void(quint32)> posted) {
    QDBusConnection connection = bus();
    if (!connection.isConnected()) return;
    ++inFlight_;
    // Asked at every notice: a server restarted since may read otherwise.
    OnReply<QDBusPendingReply<QStringList>>(
        connection.asyncCall(Call("GetCapabilities")), this,
        [this, replacesId, notice,
         posted = std::move(posted)](const QDBusPendingReply<QStringList>& capabilities) {
            if (capabilities.isError()) {
                if (notice.sound) emit soundLeftToUs();
                finished(false);
            } else {
                send(replacesId, notice, capabilities.value(), posted);
            }
        });
}

void DesktopNotifications::send(quint32 replacesId, const Notice& notice,
                                const QStringList& capabilities,
                                std::function<void(quint32)> posted) {
    QVariantMap hints;
    // Critical: kept until the user dismisses it, on every server.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(kIcon));
    if (notice.sound) {
        const QVariantMap sound = AlarmSoundHint(capabilities);
        if (sound.isEmpty()) emit soundLeftToUs();
        hints.insert(sound);
    }
    QDBusMessage call = Call("Notify");
    call << QCoreApplication::applicationName() << replacesId << QString::fromLatin1(kIcon)
         << notice.summary << NotificationBody(notice.body, capabilities)
         << (capabilities.contains(QLatin1String("actions")) ? notice.actions : QStringList())
         << hints << qint32(-1);
    OnReply<QDBusPendingReply<uint>>(
        bus().asyncCall(call), this,
        [this, posted = std::move(posted)](const QDBusPendingReply<uint>& id) {
            finished(!id.isError());
            if (!id.isError() && posted) posted(id.value());
        });
}

void DesktopNotifications::finished(bool delivered) {
    --inFlight_;
    if (inFlight_ > 0) return;
    // A notice lost although a server came up while it was on its way (one
    // that failed to start, then another): as if it had appeared now.
    const bool lost = appearedMeanwhile_ && !delivered;
    appearedMeanwhile_ = false;
    if (lost) emit serverAppeared();
}

void DesktopNotifications::onOwnerChanged(const QString& owner) {
    if (owner.isEmpty()) return;
    if (inFlight_ > 0) {
        appearedMeanwhile_ = true;
    } else {
        emit serverAppeared();
    }
}

void DesktopNotifications::close(quint32 id) {
    QDBusMessage call = Call("CloseNotification");
    // A server started only to close would show nothing of ours.
    call.setAutoStartService(false);
    call << id;
    bus().asyncCall(call);
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
    emit actionInvoked(id, action);
}

void DesktopNotifications::onActivationToken(uint id, const QString& token) {
    emit activationToken(id, token);
}

void DesktopNotifications::onClosed(uint id, uint) { emit closed(id); }
