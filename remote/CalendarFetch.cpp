/*
 * Fetches one calendar and turns the server's answer or the network's error into one FetchResult.
 * The constructor sends the request; readSome gathers the body under the size limit, answer gives
 * the login when the server asks for it, and end picks the kind and its French message. reply_ is
 * set only while a read is under way: abort and end clear it first, so a signal that comes later
 * finds nothing to do.
 */
#include "remote/CalendarFetch.h"

#include <QAuthenticator>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QString StatusText(int status) { return QStringLiteral("le serveur répond %1").arg(status); }

QString NetworkText(QNetworkReply::NetworkError error, const QString& detail) {
    switch (error) {
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("serveur introuvable");
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("serveur injoignable");
        case QNetworkReply::TimeoutError:
        // The transfer timeout also ends a reply as canceled. The class's own cancels do not get
        // here: abort() disconnects first, and an oversized body is reported before the error is
        // looked at.
        case QNetworkReply::OperationCanceledError:
            return QStringLiteral("le serveur ne répond pas");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("connexion chiffrée refusée (certificat)");
        case QNetworkReply::InsecureRedirectError:
            return QStringLiteral("redirection vers une adresse non chiffrée refusée");
        case QNetworkReply::TooManyRedirectsError:
            return QStringLiteral("trop de redirections");
        default:
            return QStringLiteral("erreur réseau (%1)").arg(detail);
    }
}

}  // namespace

// Strict parsing refuses a malformed address instead of mending it. Only the scheme is replaced
// for webcal; host, port and path stay as typed.
std::optional<QUrl> FollowAddress(const QString& typed) {
    QUrl url(typed.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("webcal") || scheme == QLatin1String("webcals")) {
        url.setScheme(QStringLiteral("https"));
    } else if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        return std::nullopt;
    }
    return url;
}

// The host is compared as written and not looked up: localhost and loopback IP addresses pass over
// http, while another name for this machine does not.
bool MaySendLogin(const QUrl& address) {
    if (address.scheme() == QLatin1String("https")) return true;
    const QString host = address.host();
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

CalendarFetch::CalendarFetch(QNetworkAccessManager& network, const QUrl& address,
                             const FetchValidators& validators,
                             std::optional<FetchCredentials> credentials, QObject* parent)
    : QObject(parent), address_(address), credentials_(std::move(credentials)) {
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(kTransferTimeoutMs);
    // Always asked of the server: no cache answers in its place.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "text/calendar, */*;q=0.5");
    // Sent only when held: without them the server has nothing to compare and answers with the
    // whole body.
    if (!validators.etag.isEmpty()) request.setRawHeader("If-None-Match", validators.etag);
    if (!validators.lastModified.isEmpty()) {
        request.setRawHeader("If-Modified-Since", validators.lastModified);
    }
    reply_ = network.get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &CalendarFetch::readSome);
    connect(reply_, &QNetworkReply::finished, this, &CalendarFetch::end);
    // The manager is shared, so this signal comes for the other reads too; answer() sorts out its
    // own.
    connect(&network, &QNetworkAccessManager::authenticationRequired, this, &CalendarFetch::answer);
}

CalendarFetch::~CalendarFetch() { abort(); }

void CalendarFetch::abort() {
    if (reply_ == nullptr) return;
    QNetworkReply* reply = reply_;
    // Cleared and disconnected before the abort, since QNetworkReply::abort emits finished at once
    // and end() would report a result.
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void CalendarFetch::readSome() {
    if (reply_ == nullptr || tooBig_) return;
    // Zero when the server gives no length; the count of bytes received then sets the limit.
    // Exactly 67,108,864 bytes pass, one more does not.
    const qint64 declared = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (declared > kMaxBytes || body_.size() + reply_->bytesAvailable() > kMaxBytes) {
        tooBig_ = true;
        // Not from inside the reply's own signal; finished follows, reporting the size.
        QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
        return;
    }
    body_ += reply_->readAll();
}

void CalendarFetch::answer(QNetworkReply* reply, QAuthenticator* authenticator) {
    if (reply != reply_ || !credentials_ || loginSent_) return;
    // Only to the address followed, and never in the clear over a network.
    if (reply->url().host() != address_.host() || !MaySendLogin(reply->url())) return;
    // One try only: Qt asks again when a login is refused, and leaving that request unanswered
    // lets the reply end as a 401 with loginSent_ set.
    loginSent_ = true;
    authenticator->setUser(credentials_->login);
    authenticator->setPassword(credentials_->password);
}

void CalendarFetch::end() {
    if (reply_ == nullptr) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    FetchResult result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // First, since an aborted reply may already carry a 200 and would otherwise be reported by its
    // status.
    if (tooBig_) {
        result.message =
            QStringLiteral("réponse trop grosse (plus de %1 Mio)").arg(kMaxBytes / (1024 * 1024));
    } else if (status == 304) {
        result.kind = FetchResult::Kind::NotModified;
    } else if (status == 410) {
        result.kind = FetchResult::Kind::Gone;
    } else if (status == 401) {
        result.kind = FetchResult::Kind::NeedsLogin;
        result.loginRefused = loginSent_;
        if (!MaySendLogin(reply->url())) {
            result.message = QStringLiteral(
                "cet agenda demande un identifiant, qui ne s'envoie pas sur une adresse http:// "
                "non chiffrée : utilisez son adresse https://");
        }
    } else if (status >= 200 && status < 300 && reply->error() == QNetworkReply::NoError) {
        if (reply->bytesAvailable() > 0) readSome();
        if (tooBig_) {
            result.message = QStringLiteral("réponse trop grosse (plus de %1 Mio)")
                                 .arg(kMaxBytes / (1024 * 1024));
        } else {
            result.kind = FetchResult::Kind::Fresh;
            result.body = std::move(body_);
            result.validators.etag = reply->rawHeader("ETag");
            result.validators.lastModified = reply->rawHeader("Last-Modified");
        }
    } else if (status != 0) {
        result.message = StatusText(status);
    } else {
        // Status 0 means no HTTP answer came, so only Qt's error can say why.
        result.message = NetworkText(reply->error(), reply->errorString());
    }
    body_.clear();
    // Last, once the members are settled: the receiver may give this object up for deletion.
    emit finished(result);
}
