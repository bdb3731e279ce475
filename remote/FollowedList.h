#pragma once
// The followed calendars of one agenda on this machine: their list and the
// last good copy of each, in a folder of ours (never the data file's, which
// a sync engine may carry to other machines). The list is JSON, readable and
// mendable by hand; every change is read, changed and written again under a
// lock, so that a second copy of the program adding a calendar meanwhile
// loses nothing.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "remote/CalendarFetch.h"

struct FollowedCalendar {
    QString id;  // names its copy: <id>.ics
    QUrl address;
    QString name;
    bool alarms = false;      // its events alarm like records
    bool hasLogin = false;    // the secret store holds a login for it
    bool needsLogin = false;  // the server asks for one not given
    FetchValidators validators;
    long long refreshSeconds = 0;  // asked for by the calendar; 0: the default
    QDateTime lastGood;            // the last good answer (fresh or 304)
    QDateTime offlineSince;        // the first failed read since then; null when none
    QString problem;               // French: why the last read gave nothing, if it did
    // The recent days' events whose alarm was acknowledged, as their record lines.
    std::set<std::string> acknowledged;
};

// $XDG_DATA_HOME/calepin/followed/<the agenda's identity>.
std::filesystem::path FollowedFolder(const std::filesystem::path& agendaFile);

class FollowedList {
  public:
    explicit FollowedList(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }

    // The list as it is on disk; empty when there is none. Entries that are
    // not understood are left out here and kept in the file.
    std::vector<FollowedCalendar> read() const;
    // Reads, lets `change` edit the list, writes it back; returns it. Throws
    // AgendaError when the folder or the file cannot be written.
    std::vector<FollowedCalendar> update(
        const std::function<void(std::vector<FollowedCalendar>&)>& change);
    // Whether the list file changed on disk since this object last read or wrote it.
    bool changedOnDisk() const;

    // The last good copy of a calendar; empty when there is none.
    QByteArray copy(const QString& id) const;
    bool hasCopy(const QString& id) const;
    // Replaces it at once and whole (a half-written copy is never read).
    void writeCopy(const QString& id, const QByteArray& body);
    void removeCopy(const QString& id);

    // A new calendar: its entry and its first copy. Returns its id.
    QString add(const QUrl& address, const QString& name, const QByteArray& body,
                const FetchValidators& validators, long long refreshSeconds, bool hasLogin);

  private:
    std::filesystem::path listFile() const;
    void makeFolder() const;

    std::filesystem::path folder_;
    mutable QDateTime seen_;  // the list file's time when last read or written
};
