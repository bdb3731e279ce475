/*
 * Keeps the list of followed calendars in list.json and each calendar's last body in a file beside
 * it named by its id. Changes to the list pass through update, which holds a lock file from the
 * first read to the final write, while plain reads and the copies take no lock. Files are replaced
 * whole, so a reader without the lock sees the old content or the new. The list file's time, noted
 * at each read or write, is what changedOnDisk compares with.
 */
#include "remote/FollowedList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include "core/AgendaError.h"
#include "core/AgendaIdentity.h"

namespace {

QString Path(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

QJsonObject ToJson(const FollowedCalendar& calendar) {
    QJsonObject object;
    object[QLatin1String("id")] = calendar.id;
    object[QLatin1String("address")] = calendar.address.toString(QUrl::FullyEncoded);
    object[QLatin1String("name")] = calendar.name;
    object[QLatin1String("alarms")] = calendar.alarms;
    object[QLatin1String("login")] = calendar.hasLogin;
    // From here on a field is written only when it holds something. FromJson reads a missing key
    // as false, empty, 0 or a null date, so leaving one out loses nothing.
    if (calendar.needsLogin) object[QLatin1String("needsLogin")] = true;
    if (!calendar.validators.etag.isEmpty()) {
        object[QLatin1String("etag")] = QString::fromLatin1(calendar.validators.etag);
    }
    if (!calendar.validators.lastModified.isEmpty()) {
        object[QLatin1String("lastModified")] =
            QString::fromLatin1(calendar.validators.lastModified);
    }
    if (calendar.refreshSeconds > 0) {
        // JSON numbers are doubles, exact for whole seconds up to 2^53.
        object[QLatin1String("refreshSeconds")] = static_cast<double>(calendar.refreshSeconds);
    }
    if (calendar.lastGood.isValid()) {
        object[QLatin1String("lastGood")] = calendar.lastGood.toString(Qt::ISODate);
    }
    if (calendar.offlineSince.isValid()) {
        object[QLatin1String("offlineSince")] = calendar.offlineSince.toString(Qt::ISODate);
    }
    if (!calendar.problem.isEmpty()) object[QLatin1String("problem")] = calendar.problem;
    if (!calendar.acknowledged.empty()) {
        QJsonArray lines;
        // Windows-1252 bytes, one code point each.
        for (const std::string& line : calendar.acknowledged) {
            lines.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
        }
        object[QLatin1String("acknowledged")] = lines;
    }
    return object;
}

// False means the entry is not understood. The calendar may be partly filled by then, so the
// caller must drop it.
bool FromJson(const QJsonObject& object, FollowedCalendar& calendar) {
    calendar.id = object[QLatin1String("id")].toString();
    calendar.address = QUrl(object[QLatin1String("address")].toString(), QUrl::StrictMode);
    // The id names a file: nothing that could lead out of the folder.
    static const QRegularExpression kId(QStringLiteral("^[0-9a-f-]{1,64}$"));
    if (!kId.match(calendar.id).hasMatch() || !FollowAddress(calendar.address.toString())) {
        return false;
    }
    // The address kept is the form FollowAddress returns, not the text found in the file.
    calendar.address = *FollowAddress(calendar.address.toString());
    calendar.name = object[QLatin1String("name")].toString();
    calendar.alarms = object[QLatin1String("alarms")].toBool();
    calendar.hasLogin = object[QLatin1String("login")].toBool();
    calendar.needsLogin = object[QLatin1String("needsLogin")].toBool();
    calendar.validators.etag = object[QLatin1String("etag")].toString().toLatin1();
    calendar.validators.lastModified = object[QLatin1String("lastModified")].toString().toLatin1();
    calendar.refreshSeconds =
        static_cast<long long>(object[QLatin1String("refreshSeconds")].toDouble());
    calendar.lastGood =
        QDateTime::fromString(object[QLatin1String("lastGood")].toString(), Qt::ISODate);
    calendar.offlineSince =
        QDateTime::fromString(object[QLatin1String("offlineSince")].toString(), Qt::ISODate);
    calendar.problem = object[QLatin1String("problem")].toString();
    for (const QJsonValue& line : object[QLatin1String("acknowledged")].toArray()) {
        // Undoes ToJson's fromLatin1 byte for byte: 0xE9 went out as U+00E9 and comes back as
        // 0xE9. The line must match the event's record line exactly to count as acknowledged.
        calendar.acknowledged.insert(line.toString().toLatin1().toStdString());
    }
    return true;
}

void WriteWhole(const QString& file, const QByteArray& bytes) {
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and puts it in place at commit. When the open, a short
    // write or the commit fails, the previous file stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        throw AgendaError("Impossible d'enregistrer le fichier \"" + file.toStdString() + "\". " +
                          out.errorString().toStdString());
    }
}

}  // namespace

// Each agenda gets its own subfolder, named by its identity, so two agendas on one machine do not
// share a list.
std::filesystem::path FollowedFolder(const std::filesystem::path& agendaFile) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(QFile::encodeName(data).toStdString()) / "calepin" / "followed" /
           AgendaIdentity(agendaFile);
}

FollowedList::FollowedList(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path FollowedList::listFile() const { return folder_ / "list.json"; }

void FollowedList::makeFolder() const {
    const QString folder = Path(folder_);
    if (!QDir().mkpath(folder)) {
        throw AgendaError("Impossible de créer le dossier \"" + folder.toStdString() + "\".");
    }
    // Addresses may hold private tokens: the folder is the user's alone.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

std::vector<FollowedCalendar> FollowedList::read() const {
    std::vector<FollowedCalendar> calendars;
    QFile file(Path(listFile()));
    // The time is taken before the content: a write landing between the two then shows as a change
    // and costs one more read, where the other order would miss it. Without a file the time is
    // null, so a list created later shows as a change too.
    seen_ = QFileInfo(file).lastModified();
    if (!file.open(QIODevice::ReadOnly)) return calendars;
    const QJsonArray entries =
        QJsonDocument::fromJson(file.readAll()).object()[QLatin1String("calendars")].toArray();
    for (const QJsonValue& entry : entries) {
        FollowedCalendar calendar;
        if (FromJson(entry.toObject(), calendar)) calendars.push_back(std::move(calendar));
    }
    return calendars;
}

std::vector<FollowedCalendar> FollowedList::update(
    const std::function<void(std::vector<FollowedCalendar>&)>& change) {
    // The lock file lives in this folder, so the folder has to exist before the lock is tried.
    makeFolder();
    QLockFile lock(Path(folder_ / "list.lock"));
    // Waits up to 5 seconds for another holder. The lock is released when the function is left, by
    // return or by exception, so it covers both reads and the write.
    if (!lock.tryLock(5000)) {
        throw AgendaError("La liste des agendas suivis est occupée par un autre programme.");
    }
    QJsonArray kept;  // entries this version does not understand stay in the file
    {
        QFile file(Path(listFile()));
        if (file.open(QIODevice::ReadOnly)) {
            for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll())
                                               .object()[QLatin1String("calendars")]
                                               .toArray()) {
                FollowedCalendar ignored;
                if (!FromJson(entry.toObject(), ignored)) kept.append(entry);
            }
        }
    }
    std::vector<FollowedCalendar> calendars = read();
    // Runs under the lock, so it should be short and must not call update again. If it throws,
    // nothing is written.
    change(calendars);
    // The entries not understood go first and the edited ones after them, so the file's order can
    // change while its entries stay.
    QJsonArray entries = kept;
    for (const FollowedCalendar& calendar : calendars) entries.append(ToJson(calendar));
    QJsonObject root;
    root[QLatin1String("calendars")] = entries;
    WriteWhole(Path(listFile()), QJsonDocument(root).toJson());
    // Noted again so that this object's own write does not show up in changedOnDisk.
    seen_ = QFileInfo(Path(listFile())).lastModified();
    return calendars;
}

bool FollowedList::changedOnDisk() const {
    // Any difference counts, not just a later time: an older file put back in place is a change
    // too, and so is a deleted one.
    return QFileInfo(Path(listFile())).lastModified() != seen_;
}

QByteArray FollowedList::copy(const QString& id) const {
    QFile file(Path(folder_ / (id.toStdString() + ".ics")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Reads no further than the size limit of a fetch, however large the file has grown.
    return file.read(CalendarFetch::kMaxBytes);
}

bool FollowedList::hasCopy(const QString& id) const {
    // A missing file has size 0, so it counts as no copy, just as an empty one does.
    return QFileInfo(Path(folder_ / (id.toStdString() + ".ics"))).size() > 0;
}

void FollowedList::writeCopy(const QString& id, const QByteArray& body) {
    makeFolder();
    WriteWhole(Path(folder_ / (id.toStdString() + ".ics")), body);
}

void FollowedList::removeCopy(const QString& id) {
    QFile::remove(Path(folder_ / (id.toStdString() + ".ics")));
}

QString FollowedList::add(const QUrl& address, const QString& name, const QByteArray& body,
                          const FetchValidators& validators, long long refreshSeconds,
                          bool hasLogin) {
    FollowedCalendar calendar;
    // Without braces the id is 36 lower-case hex digits and dashes, which the pattern in FromJson
    // accepts. With braces the entry would be written and then left out at the next read.
    calendar.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    calendar.address = address;
    calendar.name = name;
    calendar.hasLogin = hasLogin;
    calendar.validators = validators;
    calendar.refreshSeconds = refreshSeconds;
    calendar.lastGood = QDateTime::currentDateTimeUtc();
    // The copy goes first: if it cannot be written, the exception leaves the list untouched, and
    // once the entry appears its copy is already there for other readers.
    writeCopy(calendar.id, body);
    update(
        [&calendar](std::vector<FollowedCalendar>& calendars) { calendars.push_back(calendar); });
    return calendar.id;
}
