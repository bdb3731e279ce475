#pragma once
// Where a followed calendar's login and password are kept: the desktop's
// secret store, never a file of ours. Asynchronous, as the store may ask the
// user to unlock it.

#include <QString>
#include <functional>
#include <optional>

#include "remote/CalendarFetch.h"

class SecretStore {
  public:
    virtual ~SecretStore() = default;
    using ReadDone = std::function<void(std::optional<FetchCredentials>)>;
    // Done: an empty message, or the French reason it failed.
    using WriteDone = std::function<void(const QString& error)>;

    virtual void read(const QString& key, ReadDone done) = 0;
    virtual void write(const QString& key, const FetchCredentials& credentials, WriteDone done) = 0;
    virtual void remove(const QString& key) = 0;
};

// The key a followed calendar's login is kept under.
QString LoginKey(const QUrl& address);

// The desktop's store, through QtKeychain (the Secret Service, KWallet...).
class KeychainStore : public SecretStore {
  public:
    void read(const QString& key, ReadDone done) override;
    void write(const QString& key, const FetchCredentials& credentials, WriteDone done) override;
    void remove(const QString& key) override;
};
