// The end of a suspend heard from logind's signal, on a private bus where the
// test owns logind's name.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/SleepWatch.h"

namespace {

// Starts a private dbus-daemon, connects to it twice and sends logind's PrepareForSleep signal
// from one connection to the SleepWatch on the other. The order is fixed: the daemon must be
// listening before the connections are made, and the name owned and the spy in place before the
// signal goes out.
const QString kLogind = QStringLiteral("org.freedesktop.login1");

TEST(SleepWatch, ResumesWhenLogindSaysTheSleepIsOver) {
    QTemporaryDir dir;
    const QString address = QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("bus"));
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<busconfig><type>system</type><listen>%1</listen>"
                                "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                                "</busconfig>")
                     .arg(address)
                     .toUtf8());
    config.close();
    QProcess daemon;
    // --nofork keeps the daemon as this very child, so the SIGTERM at the end reaches the right
    // process. --print-address writes a line once the bus has its address, which the wait below
    // takes as ready.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&daemon] { return daemon.canReadLine(); }, 10000));
    {
        // The enclosing block destroys the watch, the spy and both connection handles before the
        // connections are closed by name.
        QDBusConnection watched = QDBusConnection::connectToBus(address, QStringLiteral("watched"));
        QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("logind"));
        ASSERT_TRUE(logind.interface()->registerService(kLogind).isValid());
        SleepWatch watch(watched, nullptr);
        QSignalSpy resumed(&watch, &SleepWatch::resumed);
        const auto announce = [](QDBusConnection& bus, bool sleeping) {
            QDBusMessage signal =
                QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                           QStringLiteral("org.freedesktop.login1.Manager"),
                                           QStringLiteral("PrepareForSleep"));
            signal << sleeping;
            bus.send(signal);
        };
        // PrepareForSleep carries true before a suspend and false after it, so false announces the
        // resume.
        announce(logind, false);
        ASSERT_TRUE(resumed.wait(5000));
        EXPECT_EQ(resumed.count(), 1);
    }
    for (const char* name : {"watched", "logind"})
        QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    ::kill(static_cast<pid_t>(daemon.processId()), SIGTERM);
    daemon.waitForFinished();
}

}  // namespace
