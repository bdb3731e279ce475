/*
 * Keeps the followed calendars read, shown and remembered. Each goes round a loop: a timer or a
 * caller starts refresh, a stored login is looked up if there is one, fetch asks the server,
 * fetched sorts the answer, the body is parsed off the window's thread, and contentRead stores it
 * and schedules the next read. calendars_ mirrors the saved list, events_ holds what each calendar
 * plans, and rebuildDays derives days_ from both. Since the list can change between two callbacks,
 * they carry an id and look it up again.
 */
#include "remote/CalendarFollower.h"

#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <utility>

#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "core/Clock.h"

// What is under way for one calendar: its timer, its read.
struct CalendarFollower::Reading {
    QTimer timer;
    // Destroying it aborts the request, so erasing a Reading is enough to end its read.
    std::unique_ptr<CalendarFetch> fetch;
    std::unique_ptr<QFutureWatcher<Outcome>> parse;
    bool secretAsked = false;
};

CalendarFollower::CalendarFollower(std::filesystem::path folder, SecretStore& secrets,
                                   QObject* parent)
    : QObject(parent), list_(std::move(folder)), secrets_(secrets) {
    // Nothing on disk: every answer is asked of the server (see CalendarFetch).
    network_.setCache(nullptr);
}

CalendarFollower::~CalendarFollower() = default;

void CalendarFollower::start() {
    // The copies come first, so something can be shown while the servers are asked; refresh also
    // needs the entries adopt makes in readings_.
    adopt(list_.read());
    refreshAll();
}

void CalendarFollower::startFromCopies() {
    // Makes readCopy parse on the calling thread, so the events are there on return. No server is
    // asked and no timer is armed.
    readCopiesNow_ = true;
    adopt(list_.read());
    readCopiesNow_ = false;
}

void CalendarFollower::followListChanges() {
    if (list_.changedOnDisk()) readListAgain();
}

void CalendarFollower::readListAgain() {
    // Copied, as adopt replaces calendars_. Only ids absent before are read now; the others keep
    // the timer they have.
    const std::vector<FollowedCalendar> before = calendars_;
    adopt(list_.read());
    for (const FollowedCalendar& calendar : calendars_) {
        const bool known = std::any_of(before.begin(), before.end(),
                                       [&](const auto& c) { return c.id == calendar.id; });
        if (!known) refresh(calendar.id);
    }
}

// Brings events_ and readings_ in line with a new list without disturbing calendars that stay:
// their timers, reads and events go on. The list is taken by value, so calendars_ itself can be
// passed in, as unfollow does.
void CalendarFollower::adopt(std::vector<FollowedCalendar> calendars) {
    bool eventsMoved = false;
    // Calendars dropped elsewhere go, with their reads.
    for (auto it = events_.begin(); it != events_.end();) {
        const bool kept = std::any_of(calendars.begin(), calendars.end(),
                                      [&](const auto& c) { return c.id == it->first; });
        if (kept) {
            ++it;
        } else {
            // Before the events are erased, since the id used as key lives in that entry.
            readings_.erase(it->first);
            it = events_.erase(it);
            eventsMoved = true;
        }
    }
    for (auto it = readings_.begin(); it != readings_.end();) {
        const bool kept = std::any_of(calendars.begin(), calendars.end(),
                                      [&](const auto& c) { return c.id == it->first; });
        if (!kept) unread_.erase(it->first);
        it = kept ? std::next(it) : readings_.erase(it);
    }
    calendars_ = std::move(calendars);
    for (const FollowedCalendar& calendar : calendars_) {
        if (!readings_.contains(calendar.id)) {
            auto reading = std::make_unique<Reading>();
            reading->timer.setSingleShot(true);
            const QString id = calendar.id;
            connect(&reading->timer, &QTimer::timeout, this, [this, id] { refresh(id); });
            readings_.emplace(id, std::move(reading));
        }
        // An entry in events_, even an empty one, means the copy was already looked at; it is not
        // read from disk again.
        if (!events_.contains(calendar.id)) readCopy(calendar);
    }
    if (eventsMoved) rebuildDays();
    emit stateChanged();
}

void CalendarFollower::readCopy(const FollowedCalendar& calendar) {
    events_[calendar.id];  // none until the copy is read
    const QByteArray copy = list_.copy(calendar.id);
    if (copy.isEmpty()) return;
    if (!readCopiesNow_) {
        unread_.insert(calendar.id);
        readInBackground(calendar.id, copy, false, calendar.validators);
        return;
    }
    Outcome outcome;
    try {
        outcome.content = ReadFollowedContent(copy, calendar.name.toStdString(), Today());
    } catch (const std::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    // Not fresh: the copy came from disk, so contentRead neither writes it back nor plans a read.
    contentRead(calendar.id, std::move(outcome), copy, false, calendar.validators);
}

// Null for an unknown id. The pointer goes stale as soon as calendars_ is replaced, which
// changeEntry, adopt and unfollow do.
const FollowedCalendar* CalendarFollower::calendar(const QString& id) const {
    const auto it = std::find_if(calendars_.begin(), calendars_.end(),
                                 [&](const FollowedCalendar& c) { return c.id == id; });
    return it == calendars_.end() ? nullptr : &*it;
}

const std::vector<FollowedEvent>& CalendarFollower::eventsOfDay(std::string_view dayKey) const {
    static const std::vector<FollowedEvent> kNone;
    const auto it = days_.find(dayKey);
    return it == days_.end() ? kNone : it->second;
}

std::vector<FollowedLine> CalendarFollower::followedOn(TDateTime day) const {
    std::vector<FollowedLine> lines;
    for (const FollowedEvent& event : eventsOfDay(DayKey(day))) {
        lines.push_back(
            {event.line, event.calendar.toStdString(), event.alarms, event.acknowledged});
    }
    return lines;
}

bool CalendarFollower::hasFollowed(TDateTime day) const { return days_.contains(DayKey(day)); }

bool CalendarFollower::acknowledgeFollowed(const std::string& line) {
    // Today's, and the days a missed alarm is looked for in: an
    // acknowledgement goes with its day.
    std::set<std::string> recent;
    // Both ends count: a value of 2 would give three days, today and the two before.
    for (int back = 0; back <= kMissedDaysBack; ++back) recent.insert(DayKey(Today() - back));
    const std::string day = line.substr(0, 8);
    if (!recent.contains(day)) return false;
    for (const FollowedEvent& event : eventsOfDay(day)) {
        if (event.line != line) continue;
        // The same change drops acknowledgements of days no longer looked at, so the saved set
        // does not grow without end.
        changeEntry(event.calendarId, [&line, &recent](FollowedCalendar& c) {
            std::erase_if(c.acknowledged, [&recent](const std::string& kept) {
                return !recent.contains(kept.substr(0, 8));
            });
            c.acknowledged.insert(line);
        });
        // This clears the list being walked, so the loop has to be left right after.
        rebuildDays();
        return true;
    }
    return false;
}

bool CalendarFollower::reading() const {
    return std::any_of(readings_.begin(), readings_.end(), [](const auto& entry) {
        const Reading& r = *entry.second;
        return r.fetch != nullptr || r.parse != nullptr || r.secretAsked;
    });
}

void CalendarFollower::refreshAll() {
    for (const FollowedCalendar& calendar : calendars_) refresh(calendar.id);
}

void CalendarFollower::refresh(const QString& id) {
    const FollowedCalendar* entry = calendar(id);
    const auto it = readings_.find(id);
    if (entry == nullptr || it == readings_.end()) return;
    Reading& reading = *it->second;
    if (reading.fetch != nullptr || reading.secretAsked) return;  // one read at a time
    reading.timer.stop();
    if (!entry->hasLogin) {
        fetch(id, std::nullopt);
        return;
    }
    reading.secretAsked = true;
    // The answer may come after this object or the calendar is gone, so both are checked first.
    // When the store holds no login the request goes out without one, and a server that wants it
    // answers 401.
    secrets_.read(LoginKey(entry->address), [this, guard = QPointer<CalendarFollower>(this),
                                             id](std::optional<FetchCredentials> credentials) {
        if (guard == nullptr) return;
        const auto again = readings_.find(id);
        if (again == readings_.end()) return;
        again->second->secretAsked = false;
        fetch(id, std::move(credentials));
    });
}

void CalendarFollower::fetch(const QString& id, std::optional<FetchCredentials> credentials) {
    const FollowedCalendar* entry = calendar(id);
    const auto it = readings_.find(id);
    if (entry == nullptr || it == readings_.end()) return;
    // A copy we could not read is asked for whole again.
    const bool haveCopy = !events_[id].empty() || list_.hasCopy(id);
    it->second->fetch = std::make_unique<CalendarFetch>(
        network_, entry->address, haveCopy ? entry->validators : FetchValidators{},
        std::move(credentials));
    connect(it->second->fetch.get(), &CalendarFetch::finished, this,
            [this, id](const FetchResult& result) { fetched(id, result); });
    emit stateChanged();
}

void CalendarFollower::fetched(const QString& id, const FetchResult& result) {
    const auto it = readings_.find(id);
    if (it == readings_.end()) return;
    // Leaves fetch empty as well, so reading() no longer counts it and a new refresh can start.
    it->second->fetch.release()->deleteLater();  // its signal is still being sent
    const FollowedCalendar* entry = calendar(id);
    if (entry == nullptr) return;
    // changeEntry replaces the list `entry` points into.
    const long long refreshSeconds = entry->refreshSeconds;
    switch (result.kind) {
        case FetchResult::Kind::Fresh:
            readInBackground(id, result.body, true, result.validators);
            return;
        case FetchResult::Kind::NotModified:
            // The copy stands; only a state that said otherwise changes.
            if (entry->offlineSince.isValid() || !entry->problem.isEmpty() || entry->needsLogin) {
                changeEntry(id, [](FollowedCalendar& c) {
                    c.offlineSince = {};
                    c.problem.clear();
                    c.needsLogin = false;
                    c.lastGood = QDateTime::currentDateTimeUtc();
                });
            }
            break;
        case FetchResult::Kind::Gone: {
            const QString name = entry->name;
            unfollow(id);
            emit stoppedFollowing(name);
            return;
        }
        case FetchResult::Kind::NeedsLogin:
            changeEntry(id, [&result](FollowedCalendar& c) {
                c.needsLogin = true;
                c.problem = !result.message.isEmpty() ? result.message
                            : result.loginRefused
                                ? QStringLiteral("identifiant ou mot de passe refusé")
                                : QStringLiteral("identifiant demandé");
            });
            // Asked again only once the user gives a login.
            return;
        case FetchResult::Kind::Failed:
            changeEntry(id, [&result](FollowedCalendar& c) {
                // Only the first of a row of failures sets the time: failures at 10:00 and 10:30
                // still give 10:00.
                if (!c.offlineSince.isValid()) c.offlineSince = QDateTime::currentDateTimeUtc();
                c.problem = result.message;
            });
            schedule(id, kRetrySeconds);
            return;
    }
    schedule(id, refreshSeconds);
}

// The callback keeps the body because contentRead writes it to disk after parsing; name and date
// are taken here, before the worker starts.
void CalendarFollower::readInBackground(const QString& id, QByteArray body, bool fresh,
                                        FetchValidators validators) {
    const auto it = readings_.find(id);
    if (it == readings_.end()) return;
    const FollowedCalendar* entry = calendar(id);
    const std::string name = (entry != nullptr ? entry->name : id).toStdString();
    const TDateTime today = Today();
    auto watcher = std::make_unique<QFutureWatcher<Outcome>>();
    connect(watcher.get(), &QFutureWatcherBase::finished, this,
            [this, id, body, fresh, validators] {
                const auto again = readings_.find(id);
                if (again == readings_.end() || again->second->parse == nullptr) return;
                Outcome outcome = again->second->parse->result();
                again->second->parse.release()->deleteLater();
                contentRead(id, std::move(outcome), body, fresh, validators);
            });
    // Planning a big calendar takes a while: never on the window's thread.
    watcher->setFuture(QtConcurrent::run(
        [body, name, today] { return TryReadFollowedContent(body, name, today); }));
    // Replaces a parse still under way: its watcher goes, and its result is not delivered. A
    // server's body thus wins over a disk copy still being parsed.
    it->second->parse = std::move(watcher);
    emit stateChanged();
}

// Takes in a parsed body, from disk or from the server. A disk copy that cannot be read changes no
// entry and plans nothing; a refused answer keeps the events shown and is tried again later.
void CalendarFollower::contentRead(const QString& id, Outcome outcome, const QByteArray& body,
                                   bool fresh, const FetchValidators& validators) {
    unread_.erase(id);
    const FollowedCalendar* entry = calendar(id);
    if (entry == nullptr) return;
    if (!outcome.content) {
        if (fresh) {
            // The last good copy stays, and its validators with it.
            changeEntry(id, [&outcome](FollowedCalendar& c) {
                c.problem = QStringLiteral("réponse refusée : ") + outcome.error;
            });
            schedule(id, kRetrySeconds);
        }
        return;
    }
    // Shown before the copy is saved, so a full disk costs the copy and not the display.
    events_[id] = std::move(outcome.content->plan.added);
    rebuildDays();
    if (fresh) {
        const long long seconds = outcome.content->refreshSeconds;
        try {
            // Before the validators: if writing fails, the old ones stay, and the server is not
            // asked to confirm a body that was never kept.
            list_.writeCopy(id, body);
            changeEntry(id, [&](FollowedCalendar& c) {
                c.validators = validators;
                c.refreshSeconds = seconds;
                c.lastGood = QDateTime::currentDateTimeUtc();
                c.offlineSince = {};
                c.problem.clear();
                c.needsLogin = false;
            });
        } catch (const std::exception& error) {
            changeEntry(
                id, [&error](FollowedCalendar& c) { c.problem = QString::fromUtf8(error.what()); });
        }
        schedule(id, seconds);
    }
    emit eventsChanged();
}

// Applies one change to the saved list and takes over what update returns, so pointers from
// calendar() are stale afterwards. When saving fails the change is made on calendars_ instead; it
// may thus run twice, on two lists, and must not count on running once.
void CalendarFollower::changeEntry(const QString& id,
                                   const std::function<void(FollowedCalendar&)>& change) {
    const auto apply = [&](std::vector<FollowedCalendar>& calendars) {
        for (FollowedCalendar& c : calendars) {
            if (c.id == id) change(c);
        }
    };
    try {
        calendars_ = list_.update(apply);
    } catch (const std::exception&) {
        // The list cannot be written: the state is still shown, and kept
        // once it can be.
        apply(calendars_);
    }
    emit stateChanged();
}

void CalendarFollower::schedule(const QString& id, long long seconds) {
    const auto it = readings_.find(id);
    if (it == readings_.end()) return;
    // Zero or less counts as no interval, and is replaced before the clamp would raise it to the
    // shortest one.
    if (seconds <= 0) seconds = kDefaultRefreshSeconds;
    // At most a week: a calendar asking for 30 days (2,592,000 s) is read after 604,800 s. That is
    // 604,800,000 ms, which still fits an int.
    seconds = std::clamp(seconds, kShortestRefreshSeconds, 7LL * 24 * 3600);
    it->second->timer.start(std::chrono::seconds(seconds));
}

void CalendarFollower::unfollow(const QString& id) {
    const FollowedCalendar* entry = calendar(id);
    if (entry == nullptr) return;
    // The stored password goes first, as its key is made from the entry's address.
    if (entry->hasLogin) secrets_.remove(LoginKey(entry->address));
    try {
        calendars_ = list_.update([&id](std::vector<FollowedCalendar>& calendars) {
            std::erase_if(calendars, [&id](const FollowedCalendar& c) { return c.id == id; });
        });
    } catch (const std::exception&) {
        std::erase_if(calendars_, [&id](const FollowedCalendar& c) { return c.id == id; });
    }
    list_.removeCopy(id);
    network_.clearAccessCache();  // no login of it stays in memory
    // Finds the id gone from the list and drops its events, timer and read.
    adopt(calendars_);
    emit eventsChanged();
}

void CalendarFollower::setAlarms(const QString& id, bool on) {
    changeEntry(id, [on](FollowedCalendar& c) { c.alarms = on; });
    rebuildDays();
    emit eventsChanged();
}

void CalendarFollower::setLogin(const QString& id, const FetchCredentials& credentials) {
    const FollowedCalendar* entry = calendar(id);
    const auto it = readings_.find(id);
    if (entry == nullptr || it == readings_.end()) return;
    it->second->secretAsked = true;
    secrets_.write(LoginKey(entry->address), credentials,
                   [this, guard = QPointer<CalendarFollower>(this), id](const QString& error) {
                       if (guard == nullptr) return;
                       const auto again = readings_.find(id);
                       if (again == readings_.end()) return;
                       again->second->secretAsked = false;
                       if (!error.isEmpty()) {
                           changeEntry(id, [&error](FollowedCalendar& c) { c.problem = error; });
                           return;
                       }
                       // Only once the store has the login: set earlier, hasLogin would send
                       // refresh looking for one not there.
                       changeEntry(id, [](FollowedCalendar& c) {
                           c.hasLogin = true;
                           c.needsLogin = false;
                       });
                       refresh(id);
                   });
}

// Builds days_ anew from calendars_ and events_. Lines are filed under their first eight
// characters, the day key; a calendar whose events are not held yet is passed over.
void CalendarFollower::rebuildDays() {
    days_.clear();
    for (const FollowedCalendar& calendar : calendars_) {
        const auto it = events_.find(calendar.id);
        if (it == events_.end()) continue;
        for (const PlannedRecord& record : it->second) {
            days_[record.line.substr(0, 8)].push_back(
                {record.line, calendar.name, calendar.id, calendar.alarms,
                 calendar.acknowledged.contains(record.line)});
        }
    }
    for (auto& [day, events] : days_) {
        // The three characters from index 9 hold the hour, and a space sorts before a digit, so no
        // parsing is needed. The sort is stable: at the same hour, events stay in the order of the
        // calendars list. A line shorter than nine characters would make compare throw.
        std::stable_sort(events.begin(), events.end(),
                         [](const FollowedEvent& a, const FollowedEvent& b) {
                             return a.line.compare(9, 3, b.line, 9, 3) < 0;  // " 9H" < "14H"
                         });
    }
}

// The order decides when several states hold. A failed read sets both offlineSince and problem,
// and is shown as offline; a refused body adds only problem, whose text is shown when the calendar
// was not offline.
QString CalendarFollower::StateLine(const FollowedCalendar& calendar) {
    const QLocale french(QLocale::French, QLocale::France);
    const auto when = [&french](const QDateTime& time) {
        return french.toString(time.toLocalTime(), QStringLiteral("dd/MM/yyyy HH:mm"));
    };
    QString state;
    if (calendar.needsLogin) {
        state = calendar.problem;
    } else if (calendar.offlineSince.isValid()) {
        state = QStringLiteral("hors ligne depuis le %1").arg(when(calendar.offlineSince));
    } else if (!calendar.problem.isEmpty()) {
        state = calendar.problem;
    } else if (calendar.lastGood.isValid()) {
        state = QStringLiteral("lu le %1").arg(when(calendar.lastGood));
    } else {
        state = QStringLiteral("pas encore lu");
    }
    return QStringLiteral("« %1 » : %2").arg(calendar.name, state);
}
