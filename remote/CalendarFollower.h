#pragma once
// The calendars an agenda follows, kept up to date: read again at start, then
// every hour or as often as each asks, each read asynchronous. A read that
// brings nothing good keeps the last good copy; one that says the calendar is
// gone stops following it. What they hold is shown beside the records,
// never written into the data file.

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/FollowedSource.h"
#include "remote/FollowedContent.h"
#include "remote/FollowedList.h"
#include "remote/SecretStore.h"

// One event of a followed calendar on one day and hour.
struct FollowedEvent {
    std::string line;  // a record line ("yy/mm/dd hhH  text"), Windows-1252
    QString calendar;  // the calendar's name
    QString calendarId;
    bool alarms = false;  // the user asked for alarms from this calendar
    bool acknowledged = false;
};

class CalendarFollower : public QObject, public FollowedSource {
    Q_OBJECT

  public:
    static constexpr long long kDefaultRefreshSeconds = 3600;
    // However often a calendar asks, no server is read more often than this.
    static constexpr long long kShortestRefreshSeconds = 300;
    // After a failed read, the next one comes sooner than the usual hour.
    static constexpr long long kRetrySeconds = 900;

    CalendarFollower(std::filesystem::path folder, SecretStore& secrets, QObject* parent = nullptr);
    ~CalendarFollower() override;

    // Reads the list and the copies, then every calendar again.
    void start();
    // Reads the list and the copies at once, on this thread, and nothing
    // over the network (argument mode decides from them whether to stay);
    // refreshAll reads the calendars again later.
    void startFromCopies();
    // Whether every calendar's events are in, from its copy or a fresh read,
    // since the list was read: alarms missed meanwhile are looked for then.
    bool copiesRead() const { return unread_.empty(); }
    // Another copy of the program may have followed or dropped a calendar:
    // the list is read again when its file changed. Cheap; once a tick.
    void followListChanges();
    // The list read again and new calendars read at once: after a change
    // made through list() itself.
    void readListAgain();

    const std::vector<FollowedCalendar>& calendars() const { return calendars_; }
    const FollowedCalendar* calendar(const QString& id) const;
    // The events of a day ("yy/mm/dd") by hour, and at one hour in the
    // calendars' order.
    const std::vector<FollowedEvent>& eventsOfDay(std::string_view dayKey) const;

    std::vector<FollowedLine> followedOn(TDateTime day) const override;
    bool hasFollowed(TDateTime day) const override;
    bool acknowledgeFollowed(const std::string& line) override;

    void refresh(const QString& id);
    void refreshAll();
    void unfollow(const QString& id);
    void setAlarms(const QString& id, bool on);
    // Keeps the login in the secret store, then reads the calendar with it.
    void setLogin(const QString& id, const FetchCredentials& credentials);
    // Whether some read is under way (tests wait for none).
    bool reading() const;

    QNetworkAccessManager& network() { return network_; }
    FollowedList& list() { return list_; }
    SecretStore& secrets() { return secrets_; }

    // "« name » : à jour", "« name » : hors ligne depuis ...": the menu's line.
    static QString StateLine(const FollowedCalendar& calendar);

  signals:
    // Some calendar's events changed, came or went.
    void eventsChanged();
    // Some calendar's state changed (its line in the menu).
    void stateChanged();
    // A calendar is no longer followed because its server said it is gone.
    void stoppedFollowing(const QString& name);

  private:
    struct Reading;
    using Outcome = FollowedRead;

    void adopt(std::vector<FollowedCalendar> calendars);
    void readCopy(const FollowedCalendar& calendar);
    void fetch(const QString& id, std::optional<FetchCredentials> credentials);
    void fetched(const QString& id, const FetchResult& result);
    void readInBackground(const QString& id, QByteArray body, bool fresh,
                          FetchValidators validators);
    void contentRead(const QString& id, Outcome outcome, const QByteArray& body, bool fresh,
                     const FetchValidators& validators);
    void changeEntry(const QString& id, const std::function<void(FollowedCalendar&)>& change);
    void schedule(const QString& id, long long seconds);
    void rebuildDays();

    FollowedList list_;
    SecretStore& secrets_;
    QNetworkAccessManager network_;
    std::vector<FollowedCalendar> calendars_;
    std::map<QString, std::unique_ptr<Reading>> readings_;
    std::map<QString, std::vector<PlannedRecord>> events_;
    std::map<std::string, std::vector<FollowedEvent>, std::less<>> days_;
    // Calendars whose copy is being read and that no read brought events yet.
    std::set<QString> unread_;
    bool readCopiesNow_ = false;
};
