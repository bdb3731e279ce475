// The whole sync against a real CalDAV server: Radicale on 127.0.0.1 (a free
// port, a throwaway storage, an htpasswd login, hashed at bcrypt's lowest
// cost so each request is not slowed by it) started here and stopped by
// its recorded pid, vdirsyncer between it and the sync folder, and a CalDAV
// client on the other side as a phone would be.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <filesystem>

#include "core/Agenda.h"
#include "core/AgendaStore.h"
#include "core/SeriesFile.h"
#include "interchange/LocalZone.h"
#include "remote/CalDavAccount.h"
#include "remote/CalDavSync.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"

namespace {

const char* const kPython = "/usr/bin/python3";

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Runs a program to its end; its output.
QString RunToEnd(const QString& program, const QStringList& arguments) {
    // A failed run is reported with the program's error output, but the call still returns
    // whatever was printed, so callers go on with it.
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The server's users, configuration and storage all lie in the folder given, and the port is
// chosen once. A stop() followed by start() therefore brings back the same calendars at the same
// address.
class Radicale {
  public:
    explicit Radicale(const std::filesystem::path& folder) : folder_(folder) {
        QTcpServer probe;
        // Port 0 lets the system pick a free one. It must be read before the probe closes, and the
        // probe must close before Radicale can listen there.
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        const QString users = RunToEnd(kPython, {"-c",
                                                 "import bcrypt; print('marie:' + "
                                                 "bcrypt.hashpw(b'bon-mot', bcrypt.gensalt(4))"
                                                 ".decode())"});
        // One htpasswd line, the name and the hash; the configuration below points at this file.
        WriteBytes(folder_ / "users", users.toStdString());
        WriteBytes(
            folder_ / "radicale.conf",
            "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
                "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + (folder_ / "users").string() +
                "\nhtpasswd_encryption = bcrypt\n[storage]\nfilesystem_folder = " +
                (folder_ / "storage").string() + "\n");
        start();
    }
    ~Radicale() { stop(); }
    void start() {
        // Detached, so only the pid is left to stop it by.
        QProcess::startDetached("/usr/bin/radicale", {"--config", Q(folder_ / "radicale.conf")}, {},
                                &pid_);
        ASSERT_GT(pid_, 0);
        // A started process is not yet a listening one: connections are tried, 200 ms each, until
        // one is accepted or 20 seconds have passed.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port_);
                return socket.waitForConnected(200);
            },
            20000));
    }
    void stop() {
        // Makes a second call harmless, as when a case has stopped the server and the destructor
        // stops it again.
        if (pid_ <= 0) return;
        ::kill(static_cast<pid_t>(pid_), SIGTERM);
        const qint64 pid = pid_;
        // Signal 0 sends nothing; it only fails once the pid is gone. Waiting for that frees the
        // port before any restart.
        EXPECT_TRUE(
            QTest::qWaitFor([pid] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 10000));
        pid_ = 0;
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

  private:
    std::filesystem::path folder_;
    quint16 port_ = 0;
    qint64 pid_ = 0;
};

Series MakeSeries(std::string firstDay, std::string hourField, std::string rule, TDateTime takenOut,
                  std::string text) {
    Series series;
    series.firstDay = std::move(firstDay);
    series.hourField = std::move(hourField);
    series.rule = std::move(rule);
    // Exactly one day is taken out, enough for the series compared here.
    series.takenOut = {takenOut};
    series.text = std::move(text);
    return series;
}

// Mondays at 10H from 7 December, the 21st taken out.
Series WeeklyMeeting() {
    return MakeSeries("26/12/07", "10H", "FREQ=WEEKLY;BYDAY=MO", BuildDate(2026, 12, 21),
                      "R\xE9union d'\xE9quipe");
}

class ServerSyncTest : public ::testing::Test {
  protected:
    // The order matters: the server must answer before the peer can make the calendar, and the
    // data file must be written before the agenda loads it. No cycle runs yet; the first call of
    // cycle() starts the sync.
    void SetUp() override {
        std::filesystem::create_directory(folder.path() / "server");
        server = std::make_unique<Radicale>(folder.path() / "server");
        peer("mkcal");
        setPassword("bon-mot");
        WriteBytes(file, "26/12/15 14HV Dentiste\r\n26/12/16 10H  Garage\r\n");
        ASSERT_TRUE(agenda.open());
        ASSERT_TRUE(agenda.load());
        SaveAccount({server->url(), "marie", "agenda"}, place, {});
        // The sync gets its password by running this script, so a case changes the password it
        // uses by rewriting the file.
        sync.setPasswordCommand({Q(folder.path() / "password.sh")});
    }
    void setPassword(const std::string& password) {
        const std::filesystem::path script = folder.path() / "password.sh";
        WriteBytes(script, "#!/bin/sh\necho '" + password + "'\n");
        // The script has to be executable to be run as a command.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    QString peer(const QString& command, const QStringList& more = {},
                 const QString& calendar = "agenda") {
        // The peer logs in with the right password whatever setPassword() has written, so it can
        // still change the server when the sync is refused.
        return RunToEnd(kPython, QStringList{CALEPIN_CALDAV_PEER, server->url(), "marie", "bon-mot",
                                             command, calendar} +
                                     more);
    }
    // The server's events as "start summary" (Paris time, UTF-8), sorted.
    Lines serverEvents() {
        Lines events;
        // The peer prints one event a line, tab-separated: UID, start, summary, rule, days taken
        // out. The first 16 characters of the start stop at the minutes: "2026-12-15T14:00".
        for (const QString& line : peer("list").split('\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split('\t');
            events.push_back((fields.value(1).left(16) + " " + fields.value(2)).toStdString());
        }
        return Sorted(events);
    }
    // An item made on the server from its VEVENTs' lines (Paris times).
    void putItem(const QString& uid, const std::string& events) {
        const std::filesystem::path item = folder.path() / "item.ics";
        // The events must carry their own UID lines and line ends. Putting under a UID the server
        // already has replaces that item.
        WriteBytes(item, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Peer//EN\r\n" + events +
                             "END:VCALENDAR\r\n");
        peer("putics", {uid, Q(item)});
    }
    // What the server shows that no record or series holds, one day after another.
    Lines shown(TDateTime first, int days) {
        Lines lines;
        for (int day = 0; day < days; ++day) {
            // Adding to a TDateTime counts in days. Lines are left in the order they come, so
            // cases also check the order within a day.
            for (const FollowedLine& event : sync.serverEvents().followedOn(first + day)) {
                EXPECT_EQ(event.calendar, "agenda");
                lines.push_back(event.line);
            }
        }
        return lines;
    }
    QString uidOn(const QString& summary) {
        for (const QString& line : peer("list").split('\n', Qt::SkipEmptyParts)) {
            // The summary must match whole. Without a match the UID is empty, which a case should
            // check before building an item on it.
            if (line.split('\t').value(2) == summary) return line.split('\t').value(0);
        }
        return {};
    }
    // One cycle, started or asked for; whether it went through.
    bool cycle() {
        // The spy is in place before the sync is asked, so a cycle that ends quickly is not
        // missed.
        QSignalSpy finished(&sync, &CalDavSync::cycleFinished);
        if (!sync.active()) {
            EXPECT_TRUE(sync.start());
        } else {
            sync.requestSync();
        }
        // A cycle that fails must still report its end; only the signal's first argument tells
        // success. The check for an empty spy covers a wait that ran out.
        EXPECT_TRUE(finished.wait(60000));
        return !finished.isEmpty() && finished.first().first().toBool();
    }
    Lines fileLines() {
        // Read from the disk and not from the agenda in memory, so this shows what was really
        // saved.
        AgendaList lines;
        LoadAgendaFile(lines, file);
        return Sorted(ListLines(lines));
    }
    void edit(TDateTime day, const Lines& records) {
        // The day's records are taken out and the given ones put in their place; an empty list
        // deletes the day.
        const DayEdit taken = agenda.takeDay(day);
        agenda.putDayBack(taken, records);
    }

    // Members are built in this order and destroyed in reverse. The paths need the folder first,
    // and the sync, built from agenda, place and zone, goes before them and before the server
    // stops.
    const TempFolder folder;
    std::unique_ptr<Radicale> server;
    const std::filesystem::path file = folder.path() / "calepin.dat";
    const LocalZone zone{"Europe/Paris"};
    Agenda agenda{file};
    CalDavPlace place{file, folder.path() / "data-home"};
    CalDavSync sync{agenda, place, zone};
};

TEST_F(ServerSyncTest, RecordsAndEventsTravelBothWays) {
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    EXPECT_EQ(serverEvents(), (Lines{"2026-12-15T14:00 Dentiste", "2026-12-16T10:00 Garage"}));

    // There: a new event, a change, a deletion.
    peer("put", {"phone-1", "20261218T093000", "Coiffeur"});
    // Written under the UID the sync itself gave the event, so it is a change and not a new event.
    peer("put", {uidOn("Dentiste"), "20261215T150000", "Dentiste Dr Roux"});
    peer("delete", {uidOn("Garage")});
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    // Dentiste moves to 15H and keeps its V. Coiffeur at 9:30 takes the 9H hour with 9h30 in its
    // text, and Garage is gone.
    EXPECT_EQ(fileLines(),
              (Lines{"26/12/15 15HV Dentiste Dr Roux", "26/12/18  9H  9h30 Coiffeur"}));

    // Here: a change and a deletion.
    edit(BuildDate(2026, 12, 18), {"26/12/18  9H  9h30 Coiffeur et barbe"});
    edit(BuildDate(2026, 12, 15), {});
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    // The text changed and the 9h30 went back into the start; the emptied day removed Dentiste
    // from the server.
    EXPECT_EQ(serverEvents(), Lines{"2026-12-18T09:30 Coiffeur et barbe"});
    // An event born there keeps the UID it came with when it is changed here.
    EXPECT_EQ(uidOn("Coiffeur et barbe"), "phone-1");
}

TEST_F(ServerSyncTest, AConflictKeepsBothOnBothSides) {
    ASSERT_TRUE(cycle());
    // Both sides change Garage after a settled cycle, the peer first and the data file after it.
    peer("put", {uidOn("Garage"), "20261216T100000", "Garage fermé"});
    edit(BuildDate(2026, 12, 16), {"26/12/16 10H  Garage Renault"});
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    // The data file changed last: its change wins.
    EXPECT_EQ(fileLines(),
              (Lines{"26/12/15 14HV Dentiste", "26/12/16 10H  (conflit) Garage ferm\xE9",
                     "26/12/16 10H  Garage Renault"}));
    // The marked copy reaches the server in the same cycle, as an event of its own beside the
    // winner.
    EXPECT_EQ(serverEvents(),
              (Lines{"2026-12-15T14:00 Dentiste", "2026-12-16T10:00 (conflit) Garage fermé",
                     "2026-12-16T10:00 Garage Renault"}));
}

TEST_F(ServerSyncTest, AServerAwayThenBackAndAWrongPassword) {
    ASSERT_TRUE(cycle());
    server->stop();
    edit(BuildDate(2026, 12, 17), {"26/12/17 11H  Banque"});
    // The edit made while the server is away stays in the data file and must go out later. cycle()
    // asks for the next try itself, so the 15 minutes are not waited for.
    EXPECT_FALSE(cycle());
    EXPECT_EQ(sync.state().toStdString(), "serveur injoignable, nouvel essai dans 15 min");
    server->start();
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    // The event made during the outage has now arrived.
    const Lines events = serverEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "2026-12-17T11:00 Banque"), events.end());

    setPassword("mauvais");
    // Gives the refused cycle something it could have brought in.
    peer("put", {"phone-2", "20261219T100000", "Cinéma"});
    EXPECT_FALSE(cycle());
    EXPECT_EQ(sync.state().toStdString(), "identifiant ou mot de passe refusé");
    // Dentiste, Garage and Banque: the refused cycle neither added Cinéma nor removed a record.
    EXPECT_EQ(fileLines().size(), 3u);
}

TEST_F(ServerSyncTest, AWeeklySeriesWithADayTakenOutGoesAsOneRepeatedEvent) {
    agenda.addSeries(WeeklyMeeting());
    // Kept byte for byte, to show below that a second cycle does not rewrite the series file.
    const std::string seriesFile = ReadBytes(agenda.seriesPath());
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    Lines series;
    for (const QString& line : peer("list").split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        // Only repeated events have a rule, so the two plain records are passed over.
        if (!fields.value(3).isEmpty()) {
            series.push_back((fields.value(1).left(16) + " " + fields.value(2) + " " +
                              fields.value(3) + " " + fields.value(4))
                                 .toStdString());
        }
    }
    EXPECT_EQ(series, Lines{"2026-12-07T10:00 Réunion d'équipe FREQ=WEEKLY;BYDAY=MO 20261221"});
    // Back here it is still the one series, and no record came from it.
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    EXPECT_EQ(ReadBytes(agenda.seriesPath()), seriesFile);
    EXPECT_EQ(fileLines().size(), 2u);

    // Taken out of the agenda, it is taken off the server.
    agenda.removeSeries(agenda.series().front());
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    // Dentiste and Garage are left; the repeated event is gone as a whole.
    EXPECT_EQ(serverEvents().size(), 2u);
}

TEST_F(ServerSyncTest, EventsThatFitNoRecordAreShownOnlyAndFollowTheServer) {
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    // An hour a record holds, three hours long, a rule no series can say.
    peer("put", {"phone-busy", "20261216T103000", "Contrôle technique"});
    putItem("phone-long",
            "BEGIN:VEVENT\r\nUID:phone-long\r\nDTSTAMP:20261215T090000Z\r\n"
            "DTSTART;TZID=Europe/Paris:20261217T140000\r\nDURATION:PT3H\r\n"
            "SUMMARY:Formation\r\nEND:VEVENT\r\n");
    putItem("phone-rule",
            "BEGIN:VEVENT\r\nUID:phone-rule\r\nDTSTAMP:20261215T090000Z\r\n"
            "DTSTART;TZID=Europe/Paris:20261218T080000\r\nDURATION:PT15M\r\n"
            "RRULE:FREQ=HOURLY;INTERVAL=4;COUNT=2\r\nSUMMARY:Relevé\r\nEND:VEVENT\r\n");
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    const TDateTime first = BuildDate(2026, 12, 16);
    // The rule runs every 4 hours from 8:00, twice: 8H and 12H on the 18th, so one event on the
    // server gives two lines here.
    EXPECT_EQ(shown(first, 3),
              (Lines{"26/12/16 10H  10h30 Contr\xF4le technique", "26/12/17 14H  Formation",
                     "26/12/18  8H  Relev\xE9", "26/12/18 12H  Relev\xE9"}));
    EXPECT_TRUE(sync.serverEvents().hasFollowed(first + 1));
    EXPECT_EQ(fileLines(), (Lines{"26/12/15 14HV Dentiste", "26/12/16 10H  Garage"}));

    // Changed and deleted there, they change and go here; still never in the file.
    peer("put", {"phone-busy", "20261216T104500", "Contrôle annulé"});
    peer("delete", {"phone-long"});
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    EXPECT_EQ(shown(first, 3), (Lines{"26/12/16 10H  10h45 Contr\xF4le annul\xE9",
                                      "26/12/18  8H  Relev\xE9", "26/12/18 12H  Relev\xE9"}));
    EXPECT_FALSE(sync.serverEvents().hasFollowed(first + 1));
    EXPECT_EQ(fileLines(), (Lines{"26/12/15 14HV Dentiste", "26/12/16 10H  Garage"}));
    // Dentiste, Garage, the changed event and the hourly one, listed once: events that are only
    // shown stay on the server.
    EXPECT_EQ(serverEvents().size(), 4u);
}

TEST_F(ServerSyncTest, ASeriesChangedOnTheServerComesBackAndItsMovedDayBecomesARecord) {
    agenda.addSeries(WeeklyMeeting());
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    const QString uid = uidOn("Réunion d'équipe");
    ASSERT_FALSE(uid.isEmpty());

    // There: another day, hour, rule and text, and one occurrence moved.
    const std::string id = uid.toStdString();
    // Two VEVENTs under one UID: the series, now Tuesdays at 11:00, and a replacement for its
    // occurrence of 15 December, which RECURRENCE-ID names by its original time and which moves to
    // 16:00.
    putItem(uid, "BEGIN:VEVENT\r\nUID:" + id +
                     "\r\nDTSTAMP:20261215T090000Z\r\nLAST-MODIFIED:20261215T090000Z\r\n"
                     "DTSTART;TZID=Europe/Paris:20261208T110000\r\nDURATION:PT1H\r\n"
                     "RRULE:FREQ=WEEKLY;BYDAY=TU\r\nSUMMARY:Réunion projet\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:" +
                     id +
                     "\r\nDTSTAMP:20261215T090000Z\r\n"
                     "RECURRENCE-ID;TZID=Europe/Paris:20261215T110000\r\n"
                     "DTSTART;TZID=Europe/Paris:20261215T160000\r\nDURATION:PT1H\r\n"
                     "SUMMARY:Réunion projet déplacée\r\nEND:VEVENT\r\n");
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    // The moved occurrence becomes the day taken out of the series. The 21st is no longer taken
    // out, since the item put there does not exclude it.
    const Series changed = MakeSeries("26/12/08", "11H", "FREQ=WEEKLY;BYDAY=TU",
                                      BuildDate(2026, 12, 15), "R\xE9union projet");
    ASSERT_EQ(agenda.series(), std::vector<Series>{changed});
    // The literal is split after \xE9 because a hex escape would take the e that follows as one
    // more digit.
    EXPECT_EQ(fileLines(), (Lines{"26/12/15 14HV Dentiste",
                                  "26/12/15 16H  R\xE9union projet d\xE9plac\xE9"
                                  "e",
                                  "26/12/16 10H  Garage"}));
    // The server then has the series as this agenda says it, under its UID,
    // and the moved day as an event of its own.
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    QStringList series;
    for (const QString& line : peer("list").split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        // Here the start keeps its seconds and offset, unlike in serverEvents(), so the expected
        // line below has them too.
        if (fields.value(2).startsWith("Réunion")) series << fields.mid(0, 5).join(' ').left(200);
    }
    series.sort();
    EXPECT_EQ(series.size(), 2) << series.join('\n').toStdString();
    EXPECT_TRUE(series.contains(
        uid + " 2026-12-08T11:00:00+01:00 Réunion projet FREQ=WEEKLY;BYDAY=TU 20261215"))
        << series.join('\n').toStdString();
    EXPECT_EQ(agenda.series(), std::vector<Series>{changed});

    // Deleted there: the series goes; the moved day, a record now, stays.
    peer("delete", {uid});
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    EXPECT_TRUE(agenda.series().empty());
    // Dentiste, Garage and the moved day, which no longer depends on the series.
    EXPECT_EQ(fileLines().size(), 3u);
}

TEST_F(ServerSyncTest, ACalendarMissingOnTheServerIsMadeWithoutWaitingOnAQuestion) {
    // Discovery asks on its input whether to make it: answered, never waited on.
    SaveAccount({server->url(), "marie", "nouveau"}, place, {});
    // SetUp made only "agenda" on the server; this account names another calendar, which the cycle
    // has to create by itself.
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    EXPECT_TRUE(sync.state().endsWith("(calendrier « nouveau » créé sur le serveur)"))
        << sync.state().toStdString();
    const QStringList events = peer("list", {}, "nouveau").split('\n', Qt::SkipEmptyParts);
    // Both records went into the new calendar in that same cycle.
    EXPECT_EQ(events.size(), 2);
    // The next cycles find it there: nothing more is said of it.
    sync.stop();
    // After stop() the sync is not active, so cycle() starts it afresh and looks for the calendar
    // again.
    ASSERT_TRUE(cycle()) << sync.state().toStdString();
    EXPECT_FALSE(sync.state().contains("créé")) << sync.state().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // Processes, the signal spy and the waits need an application object, so it is made before any
    // test runs and outlives them all.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
