#include "desktop/ApplicationService.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>
#include <cstdlib>

#include "core/AgendaIdentity.h"

namespace {

constexpr auto kInterface = "org.freedesktop.Application";
constexpr auto kActivationToken = "activation-token";
constexpr auto kStartupId = "desktop-startup-id";

// The interface a desktop's launcher and a later start call.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

  public:
    explicit ApplicationAdaptor(ApplicationService& service)
        : QDBusAbstractAdaptor(&service), service_(service) {}

  public slots:
    void Activate(const QVariantMap& platformData) { service_.activate(platformData); }
    // Files are imported by a start of their own, as before.
    void Open(const QStringList&, const QVariantMap& platformData) {
        service_.activate(platformData);
    }
    void ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

  private:
    ApplicationService& service_;
};

QString Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? QString::fromLocal8Bit(value) : QString();
}

}  // namespace

LauncherTokens ReadLauncherTokens() {
    return {Environment("XDG_ACTIVATION_TOKEN"), Environment("DESKTOP_STARTUP_ID")};
}

QString AgendaBusName(const std::filesystem::path& agendaFile) {
    // A name element may not start with a digit.
    return QStringLiteral("org.calepin.Calepin.Agenda_") +
           QString::fromStdString(AgendaIdentity(agendaFile));
}

QString AgendaObjectPath(const QString& busName) {
    return QLatin1Char('/') + QString(busName).replace(QLatin1Char('.'), QLatin1Char('/'));
}

ApplicationService::ApplicationService(const std::filesystem::path& agendaFile)
    : name_(AgendaBusName(agendaFile)) {}

ApplicationService::~ApplicationService() {
    if (owned_) QDBusConnection::sessionBus().unregisterService(name_);
}

ApplicationService::Start ApplicationService::start(bool bringForward,
                                                    const LauncherTokens& tokens) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return Start::NoBus;
    // The object first: a later start may call it the moment the name is ours.
    new ApplicationAdaptor(*this);
    bus.registerObject(AgendaObjectPath(name_), this);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(name_, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owned_ = true;
        return Start::First;
    }
    bus.unregisterObject(AgendaObjectPath(name_));
    if (!reply.isValid()) return Start::NoBus;
    if (bringForward) {
        QVariantMap platformData;
        if (!tokens.activationToken.isEmpty()) {
            platformData.insert(QLatin1String(kActivationToken), tokens.activationToken);
        }
        if (!tokens.startupId.isEmpty()) {
            platformData.insert(QLatin1String(kStartupId), tokens.startupId);
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            name_, AgendaObjectPath(name_), QLatin1String(kInterface), QStringLiteral("Activate"));
        call << platformData;
        // A copy that does not answer is stuck: a second one on the same
        // agenda would not help, so end all the same.
        bus.call(call, QDBus::Block, 10000);
    }
    return Start::HandedOver;
}

void ApplicationService::activate(const QVariantMap& platformData) {
    emit activated({platformData.value(QLatin1String(kActivationToken)).toString(),
                    platformData.value(QLatin1String(kStartupId)).toString()});
}

#include "ApplicationService.moc"
