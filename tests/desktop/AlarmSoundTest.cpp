// The alarm's sound on a sound server of the test's own: PulseAudio with a
// null sink, its own folders, stopped by its pid; what reaches it is read
// from its events and from a recording of the sink.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include <QWidget>

#include "desktop/AlarmSound.h"
#include "desktop/DesktopSide.h"
#include "desktop/TIconForm.h"

namespace {

// The constructor only points the environment at a socket, so a test can play while nothing
// listens there and call start later. start then brings up the server, pactl for its events and
// parec for the sink's monitor. count and heard drain what those two print and keep running
// totals, so their answers cover everything since start.
class SoundServer {
  public:
    SoundServer() {
        socket_ = dir_.filePath(QStringLiteral("native"));
        // The program under test finds this server, and only this one.
        setenv("PULSE_SERVER", ("unix:" + socket_).toLocal8Bit().constData(), 1);
        setenv("PULSE_COOKIE", dir_.filePath(QStringLiteral("cookie")).toLocal8Bit().constData(),
               1);
    }
    ~SoundServer() {
        // The two clients go first, then the server they are connected to.
        for (QProcess* process : {&events_, &recorder_, &server_}) {
            // A process that isn't running has the id 0, and kill with 0 would signal the whole
            // process group, this test included.
            if (process->state() == QProcess::NotRunning) continue;
            ::kill(process->processId(), SIGTERM);
            process->waitForFinished();
        }
        unsetenv("PULSE_SERVER");
        unsetenv("PULSE_COOKIE");
    }

    // Returns false at the first step that fails or runs out of time. The order matters: events
    // and samples from before their listener is attached would be missed.
    bool start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME and the runtime folders lie in the temporary folder, which keeps this server apart
        // from the user's own.
        environment.insert(QStringLiteral("HOME"), dir_.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"),
                           dir_.filePath(QStringLiteral("run")));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        server_.setProcessEnvironment(environment);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        // -n skips the default script, so only the modules named here are loaded. Without
        // daemonizing, the id of the process is the server's own, which the destructor needs, and
        // the idle time of -1 keeps it running between plays.
        server_.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
             QStringLiteral("module-null-sink sink_name=alarm"), QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket_});
        if (!server_.waitForStarted()) return false;
        // A started process doesn't listen yet; the socket appears once the protocol module is
        // loaded.
        if (!QTest::qWaitFor([this] { return QFile::exists(socket_); }, 20000)) return false;
        // Its events, followed once another client's coming shows in them.
        events_.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
        if (!events_.waitForStarted()) return false;
        const bool followed = QTest::qWaitFor(
            [this] {
                // Each poll connects a new client, because one that came before the subscription
                // took effect leaves no event.
                QProcess client;
                client.start(QStringLiteral("pactl"), {QStringLiteral("stat")});
                client.waitForFinished();
                return count("new", "client") > 0;
            },
            10000);
        if (!followed) return false;
        // A recording of the sink.
        recorder_.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=alarm.monitor"), QStringLiteral("--format=s16le"),
                         QStringLiteral("--channels=1"), QStringLiteral("--rate=8000")});
        // The recorder shows up as a source-output; waiting for it keeps the start of a sound from
        // being missed.
        return recorder_.waitForStarted() &&
               QTest::qWaitFor([this] { return count("new", "source-output") > 0; }, 10000);
    }

    // How many events of a kind, e.g. "new" on "sink-input", so far.
    int count(const char* event, const char* facility) {
        // Each read hands over only new bytes, so they are appended and the whole log is counted
        // again. An event line split between two reads is then still found.
        events_log_ += events_.readAllStandardOutput();
        // The closing " #" keeps "source" from also counting "source-output".
        return int(events_log_.count(QStringLiteral("Event '%1' on %2 #")
                                         .arg(QLatin1String(event), QLatin1String(facility))
                                         .toUtf8()));
    }
    // Whether the sink has carried anything but silence so far.
    bool heard() {
        const QByteArray samples = recorder_.readAllStandardOutput();
        const auto* sample = reinterpret_cast<const qint16*>(samples.constData());
        for (qsizetype i = 0; i < samples.size() / 2; ++i) {
            // 256 is under 1 % of the 16-bit full scale, so near silence doesn't count. The flag
            // stays set because samples already read are gone.
            if (std::abs(sample[i]) > 256) heard_ = true;
        }
        return heard_;
    }

  private:
    // Declared first and so destroyed last, after the processes that use the folder.
    QTemporaryDir dir_;
    QString socket_;
    QProcess server_;
    QProcess events_;
    QProcess recorder_;
    QByteArray events_log_;
    bool heard_ = false;
};

TEST(AlarmSound, OncePerPlayOnTheSoundServer) {
    SoundServer server;
    ASSERT_TRUE(server.start());
    AlarmSound sound;
    sound.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("new", "sink-input") == 1; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heard(); }, 20000));
    // A "remove" marks the end of the stream. Checking "new" after it shows that no second stream
    // was started meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("remove", "sink-input") == 1; }, 60000));
    EXPECT_EQ(server.count("new", "sink-input"), 1);  // played once, then done

    sound.play();
    // The counts run on from the first play, hence 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("remove", "sink-input") == 2; }, 60000));
    EXPECT_EQ(server.count("new", "sink-input"), 2);
}

TEST(AlarmSound, NothingWithoutASoundServerThenFoundOnceItRuns) {
    SoundServer server;  // not started yet: nothing listens at its socket
    {
        // In its own scope, so that an object whose plays all failed is destroyed too.
        AlarmSound sound;
        sound.play();
        sound.play();
        // Without a server a play must give up by itself, not wait for one to come.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sound.idle(); }, 20000));
    }
    AlarmSound sound;
    sound.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound.idle(); }, 20000));
    ASSERT_TRUE(server.start());
    // The same object that just failed must find the server now.
    sound.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("remove", "sink-input") == 1; }, 60000));
    // One stream, not two: the earlier play isn't made up for.
    EXPECT_EQ(server.count("new", "sink-input"), 1);
}

TEST(AlarmSound, OnceForEachRecordThatBecomesDueNoneWithTheSoundOff) {
    SoundServer server;
    ASSERT_TRUE(server.start());
    QWidget window;
    TIconForm tray(nullptr);
    DesktopSide side(window, tray);
    const std::string nine = "26/03/10  9H  Dentiste", ten = "26/03/10 10H  Banque",
                      eleven = "26/03/10 11H  Poste";
    // Needs at least one line: the first becomes the due record and the last the tip.
    const auto due = [](std::vector<std::string> lines, bool sound) {
        return AlarmCheck{.pending = true,
                          .tip = lines.back(),
                          .due = lines.front(),
                          .dueRecords = lines,
                          .sound = sound};
    };
    side.showAlarm(due({nine}, true));
    side.showAlarm(due({nine}, true));  // the next tick plays nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("remove", "sink-input") == 1; }, 60000));
    // A second play would have followed the first at once, long before its end.
    EXPECT_EQ(server.count("new", "sink-input"), 1);

    // The second record comes due with the sound off and gets no play. The third comes with it on
    // and gets one, which takes the total from 1 to 2.
    side.showAlarm(due({nine, ten}, false));
    side.showAlarm(due({nine, ten, eleven}, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("remove", "sink-input") == 2; }, 60000));
    EXPECT_EQ(server.count("new", "sink-input"), 2);
    side.ClearDesktopMessage();
}

TEST(AlarmSound, HintOnlyForAServerThatPlaysSounds) {
    // Without "sound" among the server's capabilities the map is empty. Otherwise it names a sound
    // of the desktop's theme, not a file.
    EXPECT_TRUE(AlarmSoundHint({QStringLiteral("actions"), QStringLiteral("body")}).isEmpty());
    const QVariantMap hint = AlarmSoundHint({QStringLiteral("body"), QStringLiteral("sound")});
    EXPECT_EQ(hint,
              (QVariantMap{{QStringLiteral("sound-name"), QStringLiteral("alarm-clock-elapsed")}}));
}

}  // namespace
