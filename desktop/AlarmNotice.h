#pragma once
// The due record as a desktop notification, beside the alarm text: one
// notification at a time, for the record the alarm text shows; replaced
// when another record becomes due, closed when none is due any more.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "desktop/ApplicationService.h"
#include "desktop/NotificationServer.h"

class AlarmNotice : public QObject {
    Q_OBJECT

  public:
    explicit AlarmNotice(NotificationServer& server);
    // A notification left behind would offer to acknowledge for a program
    // that no longer listens.
    ~AlarmNotice() override;

    // At every tick: the record due now (a line of the file), or none.
    // `sound`: a record posted now comes with the alarm sound.
    void follow(const std::optional<std::string>& dueLine, bool sound = false);
    // Whether follow would post `dueLine` now.
    bool wouldPost(const std::optional<std::string>& dueLine) const {
        return dueLine && dueLine != line_;
    }

    // A server that appeared (started late, restarted) holds none of ours:
    // the record notified is posted to it, unless the user dismissed it.
    void repost();

  signals:
    // "Acquitter" was chosen for this record.
    void acknowledgeRequested(const std::string& line);
    // « Rappeler dans 10 min » was chosen for it.
    void snoozeRequested(const std::string& line, int minutes);
    // The notification itself was clicked.
    void windowRequested(const LauncherTokens& tokens);

  private:
    void post(const std::string& line, bool sound = false);
    void closeCurrent();
    void onAction(quint32 id, const QString& action);
    void onClosed(quint32 id);

    NotificationServer& server_;
    std::optional<std::string> line_;
    quint32 id_ = 0;
    bool dismissed_ = false;
    // Counts the posts, so that an id arriving for an older one is closed.
    quint64 generation_ = 0;
    QString token_;
};
