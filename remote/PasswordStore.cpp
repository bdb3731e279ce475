/*
 * Starts one keychain job per call and returns without waiting for it. The jobs delete themselves
 * when finished, so nothing here keeps a pointer to them. Both calls use the same service name, so
 * a password is found again by its key alone.
 */
#include "remote/PasswordStore.h"

#include <qt6keychain/keychain.h>

#include "remote/CalDavAccount.h"

void StorePassword(const QString& key, const QString& password, QObject* context,
                   std::function<void(const QString& failure)> done) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kSecretService));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(password);
    // Tied to context: if that object is destroyed before the job ends, done is not called, so
    // done may use what context owns.
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done = std::move(done)](QKeychain::Job* finished) {
                         if (finished->error() == QKeychain::NoError) {
                             done(QString());
                         } else {
                             done(QStringLiteral("Le mot de passe n'a pas pu être rangé dans le "
                                                 "trousseau du bureau : %1")
                                      .arg(finished->errorString()));
                         }
                     });
    job->start();
}

void ForgetPassword(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kSecretService));
    job->setAutoDelete(true);
    job->setKey(key);
    job->start();
}
