/*
 * Keeps one CalDAV account per agenda on disk and writes the vdirsyncer configuration that goes
 * with it. CalDavPlace derives the agenda's folder from its identity, SaveAccount creates the
 * folders and then writes the account and the configuration, and ReadAccount gives the account
 * back only if AccountProblem finds nothing wrong. The password is in neither file: the
 * configuration carries just the command that fetches it.
 */
#include "remote/CalDavAccount.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>
#include <QUrl>
#include <system_error>

#include "core/AgendaError.h"
#include "core/AgendaIdentity.h"
#include "core/AtomicFile.h"
#include "core/FileSystem.h"

namespace fs = std::filesystem;

namespace {

fs::path DataHome() {
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return fs::path(home.toStdString());
}

QString Json(const QString& text) {
    // A one-element array gives the string with JSON's escapes; its brackets go.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // For a"b the array is ["a\"b"], and cutting one byte at each end leaves "a\"b", quotes
    // included, ready to stand as a value in the configuration.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString Json(const fs::path& path) { return Json(QString::fromStdString(path.string())); }

}  // namespace

CalDavPlace::CalDavPlace(const fs::path& agendaFile) : CalDavPlace(agendaFile, DataHome()) {}

CalDavPlace::CalDavPlace(const fs::path& agendaFile, const fs::path& base)
    : secretKey(QString::fromStdString(AgendaIdentity(agendaFile))) {
    folder = base / "calepin" / "caldav" / secretKey.toStdString();
}

std::optional<QString> AccountProblem(const CalDavAccount& account) {
    const QUrl url(account.url, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http") ||
        url.host().isEmpty()) {
        return QStringLiteral("L'adresse du serveur doit commencer par https:// ou http://.");
    }
    if (account.login.trimmed().isEmpty()) return QStringLiteral("L'identifiant est vide.");
    const QString calendar = account.calendar.trimmed();
    // The name must be a single path segment, hence no slash and neither dot name. It is tested
    // trimmed, as it is later written.
    if (calendar.isEmpty() || calendar.contains('/') || calendar == "." || calendar == "..") {
        return QStringLiteral("Le nom du calendrier est vide ou contient « / ».");
    }
    return std::nullopt;
}

QStringList SecretStoreCommand(const QString& key) {
    QString tool = QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
    // Without the tool on the PATH the command still names a program, though nothing here checks
    // that it exists.
    if (tool.isEmpty()) tool = QStringLiteral("/usr/bin/secret-tool");
    // The attributes the secret store library writes its passwords under.
    return {tool, "lookup", "server", kSecretService, "user", key};
}

// All six values go in through one arg call, which fills the places in a single pass. With chained
// calls, an address containing %2F would have its %2 taken for a place and replaced by the login.
QString VdirsyncerConfig(const CalDavAccount& account, const CalDavPlace& place,
                         const QStringList& passwordCommand) {
    QString command = QStringLiteral("[\"command\"");
    for (const QString& part : passwordCommand) command += ", " + Json(part);
    command += ']';
    // On a path, += adds the text as it is, so this only puts a slash at the end.
    fs::path vdir = place.vdir();
    vdir += "/";
    fs::path status = place.status();
    status += "/";
    // Two changes of the same item on both sides within one sync: the
    // server's stays there, and the next step finds ours still in the data
    // file and keeps it as a conflict record.
    return QStringLiteral(
               "# Written by Calepin; changes are lost at its next save.\n"
               "[general]\nstatus_path = %1\n\n"
               "[pair calepin]\na = \"calepin_local\"\nb = \"calepin_remote\"\n"
               "collections = [[\"calepin\", \"calepin\", %2]]\n"
               "conflict_resolution = \"b wins\"\n\n"
               "[storage calepin_local]\ntype = \"filesystem\"\npath = %3\n"
               "fileext = \".ics\"\n\n"
               "[storage calepin_remote]\ntype = \"caldav\"\nurl = %4\nusername = %5\n"
               "password.fetch = %6\n")
        .arg(Json(status), Json(account.calendar.trimmed()), Json(vdir), Json(account.url),
             Json(account.login), command);
}

std::optional<CalDavAccount> ReadAccount(const CalDavPlace& place) {
    std::optional<std::string> bytes;
    try {
        bytes = ReadFileIfPresent(place.account());
    } catch (const AgendaError&) {
        // A file that cannot be read is treated like an absent one: no account.
        return std::nullopt;
    }
    if (!bytes) return std::nullopt;
    // Text that is not JSON gives an empty object, so the three fields come out empty and
    // AccountProblem then refuses the address. A missing or non-string field also reads as empty.
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(*bytes)).object();
    CalDavAccount account{object.value("adresse").toString(),
                          object.value("identifiant").toString(),
                          object.value("calendrier").toString()};
    if (AccountProblem(account)) return std::nullopt;
    return account;
}

// Does not check the account itself: one that AccountProblem refuses would be written, but
// ReadAccount would then return nothing for it. Call AccountProblem first.
void SaveAccount(const CalDavAccount& account, const CalDavPlace& place,
                 const QStringList& passwordCommand) {
    std::error_code error;
    // The folders come before the files, and the first that cannot be created stops the save with
    // nothing written.
    for (const fs::path& folder : {place.folder, place.status(), place.items()}) {
        fs::create_directories(folder, error);
        if (error) {
            throw AgendaError("Impossible de créer le dossier « " + folder.string() +
                              " » : " + error.message());
        }
        // This replaces the mode instead of adding to it, so a folder that already existed also
        // loses the access group and others had.
        fs::permissions(folder, fs::perms::owner_all, error);
    }
    const QJsonObject object{{"adresse", account.url},
                             {"identifiant", account.login},
                             {"calendrier", account.calendar.trimmed()}};
    ReplaceFileContents(place.account(),
                        QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString());
    ReplaceFileContents(place.config(),
                        VdirsyncerConfig(account, place, passwordCommand).toStdString());
}

void RemoveAccount(const CalDavPlace& place) {
    std::error_code error;
    // With an error code the call does not throw on a file system error, and a folder already gone
    // is no error. The password in the secret store is not touched here.
    fs::remove_all(place.folder, error);
}
