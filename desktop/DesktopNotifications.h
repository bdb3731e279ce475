#pragma once
// org.freedesktop.Notifications on the session bus. Calls are asynchronous:
// a server started on demand, or a slow one, never holds up the window.

#include <QString>

#include "desktop/NotificationServer.h"

class QDBusConnection;

class DesktopNotifications : public NotificationServer {
    Q_OBJECT

  public:
    // On the session bus, or on the connection of that name (a test's bus).
    explicit DesktopNotifications(const QString& busName = QString());
    ~DesktopNotifications() override;

    void notify(quint32 replacesId, const Notice& notice,
                std::function<void(quint32)> posted) override;
    void close(quint32 id) override;

  private slots:
    void onActionInvoked(uint id, const QString& action);
    void onActivationToken(uint id, const QString& token);
    void onClosed(uint id, uint reason);

  private:
    QDBusConnection bus() const;
    void send(quint32 replacesId, const Notice& notice, const QStringList& capabilities,
              std::function<void(quint32)> posted);
    void onOwnerChanged(const QString& owner);
    void finished(bool delivered);

    QString busName_;
    // Notices on their way; a server that appears while one is, was started
    // by it (activation) and gets it.
    int inFlight_ = 0;
    bool appearedMeanwhile_ = false;
};
