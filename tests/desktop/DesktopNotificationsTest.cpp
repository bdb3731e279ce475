// The notifications on a private bus of the test's own (dbus-daemon), with
// the tests' notification server: started on demand by the bus, or later by
// the test, and heard either way.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/DesktopNotifications.h"

namespace {

const QString kBusName = QStringLiteral("calepin-test-bus");
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const NotificationServer::Notice kNotice{
    QStringLiteral("Alarme calendrier"),
    QStringLiteral("Banque"),
    {QStringLiteral("acquitter"), QStringLiteral("Acquitter")}};

// A session bus whose services dir may hold the notification server, so
// that the bus starts it on the first call; stopped by its pid.
class PrivateBus {
  public:
    explicit PrivateBus(bool activatable, QStringList capabilities = {QStringLiteral("actions"),
                                                                      QStringLiteral("body")})
        : capabilities_(std::move(capabilities)) {
        const QString services = dir_.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        log_ = dir_.filePath(QStringLiteral("notifications.log"));
        Write(dir_.filePath(QStringLiteral("bus.conf")),
              QStringLiteral("<busconfig><type>session</type><listen>%1</listen>"
                             "<servicedir>%2</servicedir><policy context=\"default\">"
                             "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                             "<allow own=\"*\"/></policy>"
                             "</busconfig>")
                  .arg(address_, services));
        if (activatable) {
            Write(services + QStringLiteral("/org.freedesktop.Notifications.service"),
                  QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
                      .arg(kService, ServerCommand().join(QLatin1Char(' '))));
        }
        daemon_.setProcessEnvironment(Environment());
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + dir_.filePath(QStringLiteral("bus.conf")),
                       QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted()) return;
        pid_ = daemon_.processId();
        // The address printed: the bus listens.
        if (!QTest::qWaitFor([this] { return daemon_.canReadLine(); }, 10000)) return;
        connected_ = QDBusConnection::connectToBus(address_, kBusName).isConnected();
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(kBusName);
        if (server_.state() != QProcess::NotRunning) {
            ::kill(server_.processId(), SIGTERM);
            server_.waitForFinished();
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            daemon_.waitForFinished();
        }
    }

    bool connected() const { return connected_; }
    QDBusConnection bus() const { return QDBusConnection(kBusName); }

    // The server started by the test rather than by the bus.
    void startServer() {
        server_.setProcessEnvironment(Environment());
        const QStringList command = ServerCommand();
        server_.start(command.first(), command.mid(1));
    }
    bool serverRunning() const { return bus().interface()->isServiceRegistered(kService).value(); }
    int logged(const QString& call) const {
        return int(log().count(QStringLiteral("\"call\": \"%1\"").arg(call).toUtf8()));
    }
    QByteArray log() const {
        QFile log(log_);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    // The user chooses an action in the server's notification.
    void invoke(quint32 id, const QString& action) const {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.calepin.Test"), QStringLiteral("Invoke"));
        call << id << action;
        bus().call(call);
    }

  private:
    static void Write(const QString& path, const QString& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QStringList ServerCommand() const {
        return QStringList{QStringLiteral("/usr/bin/python3"),
                           QStringLiteral(CALEPIN_FAKE_NOTIFICATIONS), log_} +
               capabilities_;
    }
    // The bus's children (the server it starts) find it as their session bus.
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        return environment;
    }

    QStringList capabilities_;
    QTemporaryDir dir_;
    QString address_;
    QString log_;
    QProcess daemon_;
    QProcess server_;
    qint64 pid_ = 0;
    bool connected_ = false;
};

TEST(DesktopNotifications, ServerStartedOnDemandGetsTheNoticeAndIsHeard) {
    PrivateBus bus(true);
    ASSERT_TRUE(bus.connected());
    ASSERT_FALSE(bus.serverRunning());
    DesktopNotifications notifications(kBusName);
    QSignalSpy appeared(&notifications, &NotificationServer::serverAppeared);
    QSignalSpy actions(&notifications, &NotificationServer::actionInvoked);
    QSignalSpy closed(&notifications, &NotificationServer::closed);

    quint32 posted = 0;
    notifications.notify(0, kNotice, [&](quint32 id) { posted = id; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted != 0; }, 30000));
    EXPECT_EQ(bus.logged(QStringLiteral("Notify")), 1);
    // Started by this very notice, which it got: nothing to post again.
    QCoreApplication::processEvents();
    EXPECT_EQ(appeared.count(), 0);

    // Signals connected before the server ran come from it.
    bus.invoke(posted, QStringLiteral("acquitter"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 10000));
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions[0][0].toUInt(), posted);
    EXPECT_EQ(actions[0][1].toString(), QStringLiteral("acquitter"));
    EXPECT_EQ(closed[0][0].toUInt(), posted);
}

TEST(DesktopNotifications, ServerStartedLaterIsAnnounced) {
    PrivateBus bus(false);
    ASSERT_TRUE(bus.connected());
    DesktopNotifications notifications(kBusName);
    QSignalSpy appeared(&notifications, &NotificationServer::serverAppeared);

    // No server, none to start: the notice fails at once, nothing waits.
    bool answered = false;
    notifications.notify(0, kNotice, [&](quint32) { answered = true; });
    notifications.close(9);  // starts nothing either

    bus.startServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return appeared.count() == 1; }, 30000));
    EXPECT_FALSE(answered);
    EXPECT_EQ(bus.logged(QStringLiteral("Notify")), 0);

    quint32 posted = 0;
    notifications.notify(0, kNotice, [&](quint32 id) { posted = id; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted != 0; }, 10000));
    EXPECT_EQ(bus.logged(QStringLiteral("Notify")), 1);
    QSignalSpy actions(&notifications, &NotificationServer::actionInvoked);
    bus.invoke(posted, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.count() == 1; }, 10000));
    EXPECT_EQ(appeared.count(), 1);
}

}  // namespace

namespace {

// The alarm sound goes with the notice where the server plays sounds;
// anywhere else, or without a server, the program is told to play it.
TEST(DesktopNotifications, TheSoundWithTheNoticeOnlyWhereTheServerPlaysIt) {
    NotificationServer::Notice withSound = kNotice;
    withSound.sound = true;
    for (const bool playsSounds : {true, false}) {
        QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")};
        if (playsSounds) capabilities << QStringLiteral("sound");
        PrivateBus bus(true, capabilities);
        ASSERT_TRUE(bus.connected());
        DesktopNotifications notifications(kBusName);
        QSignalSpy leftToUs(&notifications, &NotificationServer::soundLeftToUs);
        quint32 posted = 0;
        notifications.notify(0, withSound, [&](quint32 id) { posted = id; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return posted != 0; }, 30000));
        EXPECT_EQ(bus.log().contains("\"sound_name\": \"alarm-clock-elapsed\""), playsSounds);
        EXPECT_EQ(leftToUs.count(), playsSounds ? 0 : 1);
        // A notice without the sound says nothing of it.
        posted = 0;
        notifications.notify(0, kNotice, [&](quint32 id) { posted = id; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return posted != 0; }, 30000));
        EXPECT_EQ(leftToUs.count(), playsSounds ? 0 : 1);
    }
    PrivateBus noServer(false);
    ASSERT_TRUE(noServer.connected());
    DesktopNotifications notifications(kBusName);
    QSignalSpy leftToUs(&notifications, &NotificationServer::soundLeftToUs);
    notifications.notify(0, withSound, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return leftToUs.count() == 1; }, 30000));
}

}  // namespace
