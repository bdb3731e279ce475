#pragma once
// The account's password in the desktop's secret store (Secret Service,
// KWallet...), never in a file of ours. vdirsyncer reads it back through
// SecretStoreCommand.

#include <QObject>
#include <QString>
#include <functional>

// Stores `password` under `key`; `done` gets an empty text, or the French
// reason it failed. Never falls back to a plain file.
void StorePassword(const QString& key, const QString& password, QObject* context,
                   std::function<void(const QString& failure)> done);
// Removes it; failures are not reported (there may be none to remove).
void ForgetPassword(const QString& key);
