#pragma once
// One read of a published calendar over HTTP(S), asynchronous: the window
// never waits on a server. Conditional (If-None-Match, If-Modified-Since,
// sent here: no disk cache is used), bounded in size and time, and never
// led from https to plain http by a redirect.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

// What the last good read said of its version, sent back on the next read.
struct FetchValidators {
    QByteArray etag;
    QByteArray lastModified;
};

struct FetchCredentials {
    QString login;
    QString password;
};

struct FetchResult {
    enum class Kind {
        Fresh,        // a body, with its validators
        NotModified,  // 304: the copy is still good
        Gone,         // 410: no longer published
        NeedsLogin,   // 401: no login given, or the one given refused
        Failed,       // no answer, a server error, or an answer too big
    };
    Kind kind = Kind::Failed;
    QByteArray body;
    FetchValidators validators;
    // French, for the user: why it failed, or why no login can be sent.
    QString message;
    // NeedsLogin: whether credentials were sent and refused.
    bool loginRefused = false;
};

// The address a user typed or a link gave, as it is read: webcal:// (and
// webcals://) is https; http:// and https:// as they are. Nothing for any
// other scheme or an address without a host.
std::optional<QUrl> FollowAddress(const QString& typed);

// Whether a login may be sent to this address: over https, or to this
// machine itself; never in the clear over a network.
bool MaySendLogin(const QUrl& address);

class CalendarFetch : public QObject {
    Q_OBJECT

  public:
    // Beyond this a body is refused unread: the copy is held in memory.
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
    // A server that sends nothing for this long counts as unreachable.
    static constexpr int kTransferTimeoutMs = 30000;

    // Starts at once; `finished` comes once, later, from the event loop.
    CalendarFetch(QNetworkAccessManager& network, const QUrl& address,
                  const FetchValidators& validators, std::optional<FetchCredentials> credentials,
                  QObject* parent = nullptr);
    ~CalendarFetch() override;

    // Ends the read without a result.
    void abort();

  signals:
    void finished(const FetchResult& result);

  private:
    void readSome();
    void answer(QNetworkReply* reply, QAuthenticator* authenticator);
    void end();

    QUrl address_;
    std::optional<FetchCredentials> credentials_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    bool tooBig_ = false;
    bool loginSent_ = false;
};
