/*
 * Keeps one login and password per key in the desktop's keychain, through one QtKeychain job for
 * each call. Writing joins the two into a single text and reading splits it again, so both
 * directions must agree on the separator. Each call returns once its job is started; a read or a
 * write reports later through its callback, which needs a running event loop.
 */
#include "remote/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QUrl>

namespace {

const QString kService = QStringLiteral("Calepin");

// The login and the password in one secret: a login holds no line break.
QString Joined(const FetchCredentials& credentials) {
    return credentials.login + QLatin1Char('\n') + credentials.password;
}

std::optional<FetchCredentials> Split(const QString& secret) {
    const qsizetype cut = secret.indexOf(QLatin1Char('\n'));
    if (cut < 0) return std::nullopt;
    // Only the first line break separates: "ana\np\nq" gives the login "ana" and the password
    // "p\nq".
    return FetchCredentials{secret.left(cut), secret.mid(cut + 1)};
}

}  // namespace

QString LoginKey(const QUrl& address) {
    return QStringLiteral("agenda suivi ") + address.toString(QUrl::FullyEncoded);
}

void KeychainStore::read(const QString& key, ReadDone done) {
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    job->setInsecureFallback(false);  // never a plain file
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(j);
        // A missing entry, a refused unlock and a secret without a line break all reach the caller
        // as no credentials.
        done(readJob->error() == QKeychain::NoError ? Split(readJob->textData()) : std::nullopt);
    });
    job->start();  // deletes itself once finished
}

void KeychainStore::write(const QString& key, const FetchCredentials& credentials, WriteDone done) {
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setInsecureFallback(false);  // never a plain file
    job->setTextData(Joined(credentials));
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        done(j->error() == QKeychain::NoError
                 ? QString()
                 : QStringLiteral("le trousseau du bureau refuse de garder le mot de passe (%1)")
                       .arg(j->errorString()));
    });
    job->start();
}

void KeychainStore::remove(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    job->setInsecureFallback(false);  // never a plain file
    job->start();
}
