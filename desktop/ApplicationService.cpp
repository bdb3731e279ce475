/*
 * Lets one process per agenda hold a session-bus name and has later starts pass their request to
 * it. start() publishes the object, then tries to take the name; if another process has it,
 * Activate can be called there instead. The import and follow paths take no name and send Open
 * when an owner is registered. On the receiving side the adaptor forwards to activate() and
 * open(), which emit signals for the rest of the program. Launcher tokens travel with each call as
 * a string-keyed map.
 */
#include "desktop/ApplicationService.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>
#include <cstdlib>

#include "core/AgendaIdentity.h"

namespace {

// Calls are addressed with this text, so it must match the adaptor's class info below.
constexpr auto kInterface = "org.freedesktop.Application";
// One process writes these keys in PlatformData() and another reads them in TokensOf(), so a
// changed key loses the token without an error.
constexpr auto kActivationToken = "activation-token";
constexpr auto kStartupId = "desktop-startup-id";

// The interface a desktop's launcher and a later start call.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

  public:
    // Being a child of the service is what lets registerObject() export the adaptor; the service
    // also deletes it.
    explicit ApplicationAdaptor(ApplicationService& service)
        : QDBusAbstractAdaptor(&service), service_(service) {}

  public slots:
    void Activate(const QVariantMap& platformData) { service_.activate(platformData); }
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        service_.open(uris, platformData);
    }
    void ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

  private:
    ApplicationService& service_;
};

// An empty token gets no entry, and TokensOf() turns a missing entry back into an empty string.
QVariantMap PlatformData(const LauncherTokens& tokens) {
    QVariantMap platformData;
    if (!tokens.activationToken.isEmpty()) {
        platformData.insert(QLatin1String(kActivationToken), tokens.activationToken);
    }
    if (!tokens.startupId.isEmpty()) {
        platformData.insert(QLatin1String(kStartupId), tokens.startupId);
    }
    return platformData;
}

LauncherTokens TokensOf(const QVariantMap& platformData) {
    return {platformData.value(QLatin1String(kActivationToken)).toString(),
            platformData.value(QLatin1String(kStartupId)).toString()};
}

QString Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? QString::fromLocal8Bit(value) : QString();
}

// An address without a host is turned down whatever its scheme; the scheme's case does not matter.
bool IsFollowAddress(const QUrl& url) {
    static const QStringList kSchemes = {QStringLiteral("webcal"), QStringLiteral("webcals"),
                                         QStringLiteral("https"), QStringLiteral("http")};
    return url.isValid() && !url.host().isEmpty() &&
           kSchemes.contains(url.scheme(), Qt::CaseInsensitive);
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

// replace() changes the string in place, hence the copy; org.calepin.Calepin.Agenda_x becomes
// /org/calepin/Calepin/Agenda_x.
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
    // Without queueing, a taken name is refused at once; a queued request could make this copy the
    // owner after it has decided to end.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(name_, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owned_ = true;
        return Start::First;
    }
    bus.unregisterObject(AgendaObjectPath(name_));
    // An invalid reply means the request itself failed, which says nothing about another owner.
    if (!reply.isValid()) return Start::NoBus;
    if (bringForward) {
        const QVariantMap platformData = PlatformData(tokens);
        QDBusMessage call = QDBusMessage::createMethodCall(
            name_, AgendaObjectPath(name_), QLatin1String(kInterface), QStringLiteral("Activate"));
        call << platformData;
        // A copy that does not answer is stuck: a second one on the same
        // agenda would not help, so end all the same.
        bus.call(call, QDBus::Block, 10000);
    }
    return Start::HandedOver;
}

bool ApplicationService::handOverImport(const std::filesystem::path& calendarFile,
                                        const LauncherTokens& tokens) {
    // The path has to be absolute: open() in the receiving copy passes over a relative one.
    return handOver({QUrl::fromLocalFile(QFile::decodeName(calendarFile.c_str())).toString()},
                    tokens);
}

bool ApplicationService::handOverFollow(const QString& address, const LauncherTokens& tokens) {
    return handOver({address}, tokens);
}

bool ApplicationService::handOver(const QStringList& uris, const LauncherTokens& tokens) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    // Asked first, so that without an owner the caller learns it at once. With one, the call below
    // blocks for at most ten seconds, and an error or a timeout gives false.
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(name_);
    if (!running.isValid() || !running.value()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        name_, AgendaObjectPath(name_), QLatin1String(kInterface), QStringLiteral("Open"));
    call << uris << PlatformData(tokens);
    // The running copy answers at once and shows the dialog afterwards.
    return bus.call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

void ApplicationService::activate(const QVariantMap& platformData) {
    emit activated(TokensOf(platformData));
}

// Each usable entry emits its own request with the same tokens, and the others are skipped. A text
// file and a web calendar together emit one followRequested and no activated; an empty list, or
// one with nothing usable, emits activated alone.
void ApplicationService::open(const QStringList& uris, const QVariantMap& platformData) {
    bool handled = false;
    for (const QString& uri : uris) {
        // The bus is the user's, but what it names is read or fetched, so it
        // is checked: a file of this machine that a start would import
        // itself, or a calendar's address over the web, nothing else.
        const QUrl url(uri, QUrl::StrictMode);
        if (IsFollowAddress(url)) {
            emit followRequested(uri, TokensOf(platformData));
            handled = true;
            continue;
        }
        if (!url.isLocalFile()) continue;
        const QFileInfo file(url.toLocalFile());
        // suffix() is the part after the last dot: a.ICS passes, a.ics.txt does not, and a
        // directory named a.ics fails isFile().
        if (!file.isAbsolute() || !file.isFile() || !file.isReadable() ||
            file.suffix().compare(QLatin1String("ics"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        emit importRequested(file.absoluteFilePath(), TokensOf(platformData));
        handled = true;
    }
    if (!handled) emit activated(TokensOf(platformData));
}

#include "ApplicationService.moc"
