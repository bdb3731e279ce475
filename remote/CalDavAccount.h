#pragma once
// A CalDAV account one agenda syncs with, and where this machine keeps what
// the sync needs: vdirsyncer's configuration and status, the sync folder and
// the index, under $XDG_DATA_HOME/calepin/caldav/<agenda identity>/, never
// beside the data file (a sync engine may share that folder between
// machines). The password stays in the desktop's secret store.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

struct CalDavAccount {
    QString url;  // http:// or https://
    QString login;
    QString calendar;  // the calendar's name in its address (".../agenda/")
    bool operator==(const CalDavAccount&) const = default;
};

// The folder of one agenda's sync on this machine.
struct CalDavPlace {
    explicit CalDavPlace(const std::filesystem::path& agendaFile);
    // For tests: a base folder of its own.
    CalDavPlace(const std::filesystem::path& agendaFile, const std::filesystem::path& base);

    std::filesystem::path folder;
    // The key the password is kept under in the secret store.
    QString secretKey;

    std::filesystem::path account() const { return folder / "compte.json"; }
    std::filesystem::path config() const { return folder / "vdirsyncer.conf"; }
    std::filesystem::path status() const { return folder / "status"; }
    std::filesystem::path vdir() const { return folder / "vdir"; }
    std::filesystem::path items() const { return vdir() / "calepin"; }
    std::filesystem::path index() const { return folder / "index"; }
};

// The service name of the passwords in the secret store.
inline constexpr const char* kSecretService = "calepin-caldav";

// What the account's checks find wrong, in French; nothing when it is fine.
std::optional<QString> AccountProblem(const CalDavAccount& account);

// The command vdirsyncer runs to get the password: reads it from the secret
// store under `key` (made of hex digits only, so that nothing of the account
// reaches the command line).
QStringList SecretStoreCommand(const QString& key);

// vdirsyncer's configuration: one pair between the sync folder and the
// calendar, every value written as a JSON string.
QString VdirsyncerConfig(const CalDavAccount& account, const CalDavPlace& place,
                         const QStringList& passwordCommand);

// The account as saved; nothing when none is.
std::optional<CalDavAccount> ReadAccount(const CalDavPlace& place);
// Writes the account and vdirsyncer's configuration, folders made (0700).
// Throws AgendaError.
void SaveAccount(const CalDavAccount& account, const CalDavPlace& place,
                 const QStringList& passwordCommand);
// Forgets the account: the folder goes (the data file keeps its records).
void RemoveAccount(const CalDavPlace& place);
