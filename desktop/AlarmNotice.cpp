/*
 * Keeps one desktop notification in step with the due record and turns the user's answer into
 * signals. follow() posts, replaces or closes through the server; the id comes back through a
 * callback, and server signals carrying that id reach onAction and onClosed. Record line and id
 * are kept separately, so a dismissed notification loses its id while its record stays known.
 */
#include "desktop/AlarmNotice.h"

#include "bridge/RecordText.h"
#include "core/AgendaRecord.h"

namespace {
const QString kSummary = QStringLiteral("Alarme calendrier");
const QString kAcknowledge = QStringLiteral("acquitter");
const QString kSnooze = QStringLiteral("rappeler");
// Must agree with the ten minutes spelled out in the snooze label in post().
constexpr int kSnoozeMinutes = 10;

// The record's text as the alarm text shows it after its title.
QString NoticeBody(const std::string& line) {
    return RecordText(std::string(AlarmText(line))).trimmed();
}
}  // namespace

AlarmNotice::AlarmNotice(NotificationServer& server) : server_(server) {
    connect(&server_, &NotificationServer::actionInvoked, this, &AlarmNotice::onAction);
    connect(&server_, &NotificationServer::activationToken, this,
            [this](quint32 id, const QString& token) {
                // Kept until an action on the same notification takes it.
                if (id != 0 && id == id_) token_ = token;
            });
    connect(&server_, &NotificationServer::closed, this, &AlarmNotice::onClosed);
    connect(&server_, &NotificationServer::serverAppeared, this, &AlarmNotice::repost);
}

AlarmNotice::~AlarmNotice() { closeCurrent(); }

void AlarmNotice::follow(const std::optional<std::string>& dueLine, bool sound) {
    if (dueLine == line_) return;
    if (dueLine) {
        post(*dueLine, sound);
    } else {
        closeCurrent();
    }
}

void AlarmNotice::repost() {
    if (!line_ || dismissed_) return;
    // The new server does not know the old id, so this post must not ask to replace it.
    id_ = 0;
    post(*line_);
}

void AlarmNotice::post(const std::string& line, bool sound) {
    line_ = line;
    dismissed_ = false;
    const quint64 generation = ++generation_;
    NotificationServer::Notice notice{
        kSummary,
        NoticeBody(line),
        {QStringLiteral("default"), QStringLiteral("Afficher"), kAcknowledge,
         QStringLiteral("Acquitter"), kSnooze, QStringLiteral("Rappeler dans 10 min")},
        sound};
    // The id may arrive late: after a post with generation 3, closeCurrent() makes it 4 and id_ 0,
    // so an arriving id 7 is closed. An older post's id equal to id_ is left alone, as the current
    // notification carries it.
    server_.notify(id_, notice, [this, generation](quint32 id) {
        if (generation == generation_) {
            id_ = id;
        } else if (id != id_) {
            // Posted for a record no longer due.
            server_.close(id);
        }
    });
}

void AlarmNotice::closeCurrent() {
    line_.reset();
    ++generation_;
    if (id_ != 0) server_.close(id_);
    id_ = 0;
}

void AlarmNotice::onAction(quint32 id, const QString& action) {
    if (id == 0 || id != id_ || !line_) return;
    const LauncherTokens tokens{token_, QString()};
    token_.clear();
    if (action == kAcknowledge) {
        emit acknowledgeRequested(*line_);
    } else if (action == kSnooze) {
        emit snoozeRequested(*line_, kSnoozeMinutes);
    } else if (action == QLatin1String("default")) {
        emit windowRequested(tokens);
    }
}

void AlarmNotice::onClosed(quint32 id) {
    // Dismissed: the record stays noted, so the next tick posts it not again.
    if (id != 0 && id == id_) {
        id_ = 0;
        dismissed_ = true;
    }
}
