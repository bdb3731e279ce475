#pragma once
// The desktop's notification server as the alarm sees it: post, replace,
// close, and what the user did with a notification. An interface, so the
// decisions are tested without a bus.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class NotificationServer : public QObject {
    Q_OBJECT

  public:
    struct Notice {
        QString summary;
        QString body;  // plain text; the server escapes it for markup
        // The action keys and labels, in pairs; shown only where supported.
        QStringList actions;
        // With the alarm sound, played by the server where it plays sounds
        // (AlarmSoundHint); soundLeftToUs otherwise.
        bool sound = false;
    };

    // Posts `notice`, in place of `replacesId` when not 0; `posted` gets the
    // server's id, later. Nothing happens without a server.
    virtual void notify(quint32 replacesId, const Notice& notice,
                        std::function<void(quint32)> posted) = 0;
    virtual void close(quint32 id) = 0;

  signals:
    void actionInvoked(quint32 id, const QString& action);
    // Sent before an action: what lets the window take the focus.
    void activationToken(quint32 id, const QString& token);
    void closed(quint32 id);
    // A server took the name after none, or another one replaced it, and
    // holds none of ours: the record still due is to be posted again.
    void serverAppeared();
    // A notice with the sound reached no server that plays it: the program
    // is to play it.
    void soundLeftToUs();
};

// The body as the server is to get it: escaped for a server that reads
// markup, as it is for one that does not.
QString NotificationBody(const QString& text, const QStringList& capabilities);
