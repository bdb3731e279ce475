// The built program as a process: argument mode quits at once when nothing is
// pending today and stays in the notification area when something is.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

namespace {
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        program = folder.filePath("calepin");
        ASSERT_TRUE(QFile::copy(CALEPIN_PROGRAM, program));
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The program reads the real clock: records are written for the day the
    // test runs.
    void WriteAgenda(const QStringList& lines) {
        QFile file(folder.filePath("calepin.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString& line : lines) file.write(line.toLatin1() + "\r\n");
    }
    static QString TodayKey() { return QDate::currentDate().toString("yy/MM/dd"); }
    void Start(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
    }
    void ExpectQuitsAtOnce() {
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
    void ExpectKeepsRunning() {
        EXPECT_FALSE(process.waitForFinished(2000));
        EXPECT_EQ(process.state(), QProcess::Running);
    }

    QTemporaryDir folder;
    QString program;
    QProcess process;
};

TEST_F(ProgramTest, ArgumentModeQuitsWhenNothingIsPendingToday) {
    WriteAgenda({TodayKey() + " 11HV Pharmacie", "00/01/01 15H  Autrefois"});
    Start({"--tray"});
    ExpectQuitsAtOnce();
}

TEST_F(ProgramTest, ArgumentModeQuitsOnAnEmptyFile) {
    WriteAgenda({});
    Start({"x"});
    ExpectQuitsAtOnce();
}

TEST_F(ProgramTest, ArgumentModeStaysWhenSomethingIsPending) {
    WriteAgenda({TodayKey() + " 23H  Rappel"});
    Start({"x"});
    ExpectKeepsRunning();
}

TEST_F(ProgramTest, ArgumentModeStaysWithoutADataFile) {
    Start({"x"});
    ExpectKeepsRunning();
}

// At log-on after a night off: a record of yesterday that came due after this
// machine's last tick keeps argument mode running for « Alarmes manquées »;
// one that came due before it does not, and the tick is noted.
TEST_F(ProgramTest, ArgumentModeStaysForAlarmsMissedSinceTheLastTick) {
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    const QString key = QDate::currentDate().addDays(-1).toString("yy/MM/dd");
    const auto writeTick = [&](const char* time) {
        QFile state(folder.filePath("calepin.alm"));
        ASSERT_TRUE(state.open(QIODevice::WriteOnly));
        state.write(QStringLiteral("TIC %1 %2 %3\r\n")
                        .arg(yesterday, time, QSysInfo::machineHostName())
                        .toUtf8());
    };
    WriteAgenda({key + " 15H  Appeler Marie"});
    writeTick("16:00:00");
    Start({"--tray"});
    ExpectQuitsAtOnce();
    QFile state(folder.filePath("calepin.alm"));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_FALSE(state.readAll().contains(yesterday.toUtf8() + " 16:00:00"));
    state.close();

    writeTick("14:00:00");
    Start({"--tray"});
    ExpectKeepsRunning();
}

// A session restore is no argument: the window is shown and the program stays.
// Whether the process has its own handler for a signal yet (its SigCgt mask).
bool Catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// A log-off that kills, or `kill`, ends the program as « Quitter » does.
TEST_F(ProgramTest, TermAndHangUpEndItAsAQuit) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Start({"x"});  // no data file: it stays
        QElapsedTimer waited;
        waited.start();
        while (!Catches(process.processId(), signal) && waited.elapsed() < 10000)
            QThread::msleep(10);
        ASSERT_TRUE(Catches(process.processId(), signal));
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ExpectQuitsAtOnce();
    }
}

TEST_F(ProgramTest, SessionRestoreIsNormalMode) {
    WriteAgenda({});
    Start({"-session", "1234"});
    ExpectKeepsRunning();
}

// The toolkit's own options, with their values, are no first argument, even
// though the program decides before the toolkit starts.
struct ToolkitCase {
    const char* name;
    QStringList arguments;
};
void PrintTo(const ToolkitCase& c, std::ostream* os) { *os << c.name; }

class ToolkitOptions : public ProgramTest, public ::testing::WithParamInterface<ToolkitCase> {};

TEST_P(ToolkitOptions, AreNormalMode) {
    WriteAgenda({});
    Start(GetParam().arguments);
    ExpectKeepsRunning();
}

INSTANTIATE_TEST_SUITE_P(
    ProgramTest, ToolkitOptions,
    ::testing::Values(ToolkitCase{"Platform", {"-platform", "offscreen"}},
                      ToolkitCase{"DoubleDashStyleAndReverse", {"--style", "Fusion", "-reverse"}},
                      ToolkitCase{"StyleSheetWithEquals", {"-stylesheet=aucun.qss"}},
                      ToolkitCase{"WindowGeometry", {"-qwindowgeometry", "100x100+0+0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, ToolkitOptionBeforeAnArgumentIsArgumentMode) {
    WriteAgenda({});
    Start({"-platform", "offscreen", "x"});
    ExpectQuitsAtOnce();
}

// A sync engine's conflict copy is merged at start: a record of today that
// only the copy holds keeps argument mode running. Nothing is saved, so the
// copy stays where it is.
TEST_F(ProgramTest, ArgumentModeSeesARecordOnlyInAConflictCopy) {
    WriteAgenda({"00/01/01 15H  Autrefois"});
    const QString copy = folder.filePath("calepin.sync-conflict-20260101-120000-ABCDEFG.dat");
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((TodayKey() + " 23H  Rappel de l'autre machine\r\n").toLatin1());
    file.close();
    Start({"x"});
    ExpectKeepsRunning();
    EXPECT_TRUE(QFile::exists(copy));
}

// A name ending in .ics that names no file is an argument like any other.
TEST_F(ProgramTest, MissingCalendarFileIsArgumentMode) {
    WriteAgenda({});
    Start({folder.filePath("absent.ics")});
    ExpectQuitsAtOnce();
}

TEST_F(ProgramTest, EmptyArgumentIsNormalMode) {
    WriteAgenda({});
    Start({""});
    ExpectKeepsRunning();
}
}  // namespace
