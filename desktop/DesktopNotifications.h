#pragma once
// org.freedesktop.Notifications on the session bus. Calls are asynchronous:
// a server started on demand, or a slow one, never holds up the window.

#include "desktop/NotificationServer.h"

class DesktopNotifications : public NotificationServer {
    Q_OBJECT

  public:
    DesktopNotifications();
    ~DesktopNotifications() override;

    void notify(quint32 replacesId, const Notice& notice,
                std::function<void(quint32)> posted) override;
    void close(quint32 id) override;

  private slots:
    void onActionInvoked(uint id, const QString& action);
    void onActivationToken(uint id, const QString& token);
    void onClosed(uint id, uint reason);

  private:
    void send(quint32 replacesId, const Notice& notice, const QStringList& capabilities,
              std::function<void(quint32)> posted);
};
