// Following a published calendar against a local HTTP server: first read,
// 304, changes at the source, 410, a login, the server gone, bad bodies.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "remote/CalendarFollower.h"
#include "tests/remote/RemoteFixture.h"
#include "tests/support/FixedClock.h"

namespace {

// Runs a real CalendarFollower against a local server and a temporary folder, and judges it by its
// events, its state line and the files it leaves. A test puts a calendar on the server, writes an
// entry into the followed list, has the follower read, and waits for that read to end before
// looking. The entry is written beside the follower, which learns of it from the list on disk. The
// tests after the fixture check how addresses and calendar headers are read, with no server at
// all.
class FollowerTest : public ::testing::Test {
  protected:
    // An entry as the follow command leaves it, with no copy yet: the
    // follower's first read fetches the whole calendar.
    QString followNew(const std::string& file, const QString& name = QStringLiteral("Club")) {
        // The id is also the name of the copy: tests look for 0123abcd.ics in the folder. It is
        // fixed, so a second call in one test would add another entry under the same id.
        const QString id = QStringLiteral("0123abcd");
        FollowedList(folder.path()).update([&](std::vector<FollowedCalendar>& calendars) {
            FollowedCalendar calendar;
            calendar.id = id;
            // FollowAddress gives an empty optional for a scheme it refuses. The server's address
            // is plain http, which it accepts, so the value can be taken directly.
            calendar.address = *FollowAddress(server.address(file));
            calendar.name = name;
            calendars.push_back(calendar);
        });
        return id;
    }
    void waitRead() {
        // The wait runs the event loop, which is what lets the network replies arrive. It returns
        // at once when no read is running, so start() or refresh() has to come first.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !follower.reading(); }, 20000));
    }
    std::vector<std::string> texts(const std::string& day) const {
        std::vector<std::string> lines;
        for (const FollowedEvent& event : follower.eventsOfDay(day)) lines.push_back(event.line);
        return lines;
    }
    std::string state() const {
        // at(0) throws when nothing is followed, so this cannot be asked after a 410 or after
        // unfollow().
        return CalendarFollower::StateLine(follower.calendars().at(0)).toStdString();
    }

    TestClock clock{2026, 12, 15, 10};
    CalendarServer server;
    TempFolder folder;
    MemorySecretStore secrets;
    // Built from the folder and the secrets, so it has to be declared after them. It is then also
    // destroyed before them.
    CalendarFollower follower{folder.path(), secrets};
};

// One event on the clock's own day and one two days later. The accent in the second shows whether
// the text is converted on its way to an agenda line.
const std::string kTwoEvents = Calendar(
    {Event("a", "20261215T140000", "Piscine"), Event("b", "20261217T090000", "Réunion du club")});

TEST_F(FollowerTest, FirstReadThenNotModifiedThenChangesAtTheSource) {
    server.put("club.ics", kTwoEvents);
    const QString id = followNew("club.ics");
    follower.start();
    waitRead();
    EXPECT_EQ(texts("26/12/15"), std::vector<std::string>{"26/12/15 14H  Piscine"});
    // The é becomes the single byte E9, and the hour is padded to two columns: 09:00 reads as "
    // 9H" after the separating space.
    EXPECT_EQ(texts("26/12/17"), std::vector<std::string>{"26/12/17  9H  R\xe9union du club"});
    EXPECT_EQ(follower.eventsOfDay("26/12/15").at(0).calendar, QStringLiteral("Club"));
    EXPECT_FALSE(follower.eventsOfDay("26/12/15").at(0).alarms);
    EXPECT_TRUE(state().starts_with("« Club » : lu le ")) << state();
    const std::string copy = ReadBytes(folder.path() / (id.toStdString() + ".ics"));
    EXPECT_EQ(copy, kTwoEvents);

    // Asked with the copy's ETag; the 304 leaves the list file and the copy alone.
    const auto listTime = std::filesystem::last_write_time(folder.path() / "list.json");
    // Connected after the first read, so it counts only what follows: still 0 after the 304, then
    // 1 after the change.
    QSignalSpy events(&follower, &CalendarFollower::eventsChanged);
    follower.refresh(id);
    waitRead();
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Nothing follows the path but "-" because there was no copy yet to ask about. The second
    // request must differ there.
    EXPECT_EQ(requests[0], "/club.ics -");
    EXPECT_NE(requests[1], "/club.ics -");
    EXPECT_EQ(std::filesystem::last_write_time(folder.path() / "list.json"), listTime);
    EXPECT_EQ(events.count(), 0);
    EXPECT_EQ(texts("26/12/15").size(), 1u);

    // One event moved, the other deleted: both show at the next read.
    server.put("club.ics", Calendar({Event("a", "20261216T180000", "Piscine")}));
    follower.refresh(id);
    waitRead();
    // The old day has to be empty too: a read replaces the calendar's events, it does not add to
    // them.
    EXPECT_TRUE(texts("26/12/15").empty());
    EXPECT_TRUE(texts("26/12/17").empty());
    EXPECT_EQ(texts("26/12/16"), std::vector<std::string>{"26/12/16 18H  Piscine"});
    // Two events changed in one read, yet the signal is sent once.
    EXPECT_EQ(events.count(), 1);
}

TEST_F(FollowerTest, GoneStopsFollowing) {
    server.put("club.ics", kTwoEvents);
    const QString id = followNew("club.ics");
    follower.start();
    waitRead();
    // A name ending in .status does not replace the calendar: it sets the status with which
    // club.ics is answered.
    server.put("club.ics.status", "410");
    QSignalSpy stopped(&follower, &CalendarFollower::stoppedFollowing);
    follower.refresh(id);
    waitRead();
    ASSERT_EQ(stopped.count(), 1);
    // First emission, first argument. The signal carries the calendar's name, as its entry is no
    // longer in the list to be looked up.
    EXPECT_EQ(stopped.at(0).at(0).toString(), QStringLiteral("Club"));
    EXPECT_TRUE(follower.calendars().empty());
    // Read through a new FollowedList, so this checks the file on disk and not what the follower
    // holds in memory.
    EXPECT_TRUE(FollowedList(folder.path()).read().empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / (id.toStdString() + ".ics")));
    EXPECT_TRUE(texts("26/12/15").empty());
}

TEST_F(FollowerTest, LoginAskedThenRefusedThenAccepted) {
    server.put("club.ics", kTwoEvents);
    server.put("club.ics.auth", "marie:s3cret");
    const QString id = followNew("club.ics");
    follower.start();
    waitRead();
    EXPECT_TRUE(follower.calendars().at(0).needsLogin);
    EXPECT_EQ(state(), "« Club » : identifiant demandé");
    EXPECT_TRUE(texts("26/12/15").empty());

    follower.setLogin(id, {QStringLiteral("marie"), QStringLiteral("faux")});
    waitRead();
    // The state tells a wrong login from a missing one: "demandé" when none was given, "refusé"
    // once one has failed.
    EXPECT_EQ(state(), "« Club » : identifiant ou mot de passe refusé");

    follower.setLogin(id, {QStringLiteral("marie"), QStringLiteral("s3cret")});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !texts("26/12/15").empty(); }, 20000));
    EXPECT_FALSE(follower.calendars().at(0).needsLogin);
    // The login is filed under a key made from the address, not under the calendar's id.
    EXPECT_EQ(secrets.secrets.at(LoginKey(follower.calendars().at(0).address)).password,
              QStringLiteral("s3cret"));
    // The password is in the secret store only.
    EXPECT_EQ(ReadBytes(folder.path() / "list.json").find("s3cret"), std::string::npos);

    // A later read asks the store again, and unfollowing forgets the login.
    follower.refresh(id);
    waitRead();
    EXPECT_FALSE(follower.calendars().at(0).needsLogin);
    follower.unfollow(id);
    EXPECT_TRUE(secrets.secrets.empty());
}

// Each way of failing keeps the last good copy and its events.
TEST_F(FollowerTest, FailuresKeepTheLastGoodCopy) {
    struct Case {
        const char* what;
        std::string side, sideBytes, body;  // a side file, or a new body
        const char* stateStart;
    };
    // An empty body field means the served calendar stays as it is, which is why the "empty body"
    // case has to send a bare line end. A failed answer gives "hors ligne"; an answer that arrives
    // but holds no usable event gives "réponse refusée".
    const Case cases[] = {
        {"server error", "club.ics.status", "503", {}, "« Club » : hors ligne depuis le "},
        {"too big", "club.ics.huge", "1", {}, "« Club » : hors ligne depuis le "},
        {"empty body", {}, {}, "\r\n", "« Club » : réponse refusée : "},
        {"not iCalendar",
         {},
         {},
         "<html><body>Maintenance</body></html>",
         "« Club » : réponse refusée : "},
        {"no event", {}, {}, Calendar({}), "« Club » : réponse refusée : "},
    };
    // The cases need a good copy to fall back on, so one full read comes before the loop.
    server.put("club.ics", kTwoEvents);
    const QString id = followNew("club.ics");
    follower.start();
    waitRead();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.side.empty()) server.put(c.side, c.sideBytes);
        if (!c.body.empty()) server.put("club.ics", c.body);
        follower.refresh(id);
        waitRead();
        EXPECT_TRUE(state().starts_with(c.stateStart)) << state();
        EXPECT_EQ(texts("26/12/15").size(), 1u);
        EXPECT_EQ(ReadBytes(folder.path() / (id.toStdString() + ".ics")), kTwoEvents);
        // The side file has to go before the next refresh, or that read would fail in the same way
        // and the next case would not start from a good state.
        if (!c.side.empty()) server.drop(c.side);
        server.put("club.ics", kTwoEvents);
        // The good calendar again: a 304 against the copy clears the state.
        follower.refresh(id);
        waitRead();
        EXPECT_TRUE(state().starts_with("« Club » : lu le ")) << state();
    }
}

TEST_F(FollowerTest, ServerStoppedShowsTheCopyAtStartAndSaysOffline) {
    server.put("club.ics", kTwoEvents);
    followNew("club.ics");
    follower.start();
    waitRead();
    server.stop();
    // A later start reads the copy, then finds the server gone.
    CalendarFollower later(folder.path(), secrets);
    later.start();
    // waitRead() watches the fixture's follower, so this second one needs its own wait.
    ASSERT_TRUE(QTest::qWaitFor([&later] { return !later.reading(); }, 40000));
    // With the server stopped, the copy left by the first follower is the only source for this
    // event.
    EXPECT_EQ(later.eventsOfDay("26/12/15").size(), 1u);
    const QString line = CalendarFollower::StateLine(later.calendars().at(0));
    EXPECT_TRUE(line.startsWith(QStringLiteral("« Club » : hors ligne depuis le ")))
        << line.toStdString();
}

TEST_F(FollowerTest, AnotherCopyFollowingIsTakenUpAndAlarmsAreOffByDefault) {
    server.put("club.ics", kTwoEvents);
    // Started on an empty list: the entry comes afterwards, written from outside as another
    // running copy would do it, and followListChanges() picks it up without a restart.
    follower.start();
    EXPECT_TRUE(follower.calendars().empty());
    const QString id = followNew("club.ics");
    follower.followListChanges();
    waitRead();
    ASSERT_EQ(texts("26/12/15").size(), 1u);
    EXPECT_FALSE(follower.eventsOfDay("26/12/15").at(0).alarms);
    follower.setAlarms(id, true);
    // The change shows on the events already loaded, with no new read, and the next line finds it
    // in the list on disk.
    EXPECT_TRUE(follower.eventsOfDay("26/12/15").at(0).alarms);
    EXPECT_TRUE(FollowedList(folder.path()).read().at(0).alarms);
}

TEST(FollowAddressTest, SchemesReadAsTheyAreMeant) {
    const std::pair<const char*, const char*> cases[] = {
        {"webcal://example.org/a.ics", "https://example.org/a.ics"},
        {"  WEBCAL://example.org/a.ics ", "https://example.org/a.ics"},
        {"https://example.org/a.ics?t=1", "https://example.org/a.ics?t=1"},
        {"http://example.org/a.ics", "http://example.org/a.ics"},
        {"ftp://example.org/a.ics", ""},
        {"file:///etc/passwd", ""},
        {"example.org/a.ics", ""},
        {"https://", ""},
    };
    for (const auto& [typed, read] : cases) {
        const std::optional<QUrl> url = FollowAddress(QString::fromUtf8(typed));
        EXPECT_EQ(url ? url->toString().toStdString() : "", read) << typed;
    }
    EXPECT_TRUE(MaySendLogin(QUrl(QStringLiteral("https://example.org/"))));
    EXPECT_TRUE(MaySendLogin(QUrl(QStringLiteral("http://127.0.0.1:8080/"))));
    EXPECT_FALSE(MaySendLogin(QUrl(QStringLiteral("http://example.org/"))));
}

TEST(FollowedContentTest, RefreshIntervalAndName) {
    TestClock clock(2026, 12, 15, 10);
    // Durations come out in seconds: PT2H is 2 × 3600 = 7200 and P1D is 24 × 3600 = 86400. With
    // neither header the result is 0.
    const std::pair<std::string, long long> cases[] = {
        {"REFRESH-INTERVAL;VALUE=DURATION:PT2H\r\n", 7200},
        {"X-PUBLISHED-TTL:P1D\r\n", 86400},
        {"", 0},
    };
    for (const auto& [header, seconds] : cases) {
        const std::string text = Calendar({Event("a", "20261215T140000", "Piscine")},
                                          header + "X-WR-CALNAME:Club de natation\r\n");
        const FollowedContent content =
            ReadFollowedContent(QByteArray::fromStdString(text), "club", Today());
        EXPECT_EQ(content.refreshSeconds, seconds) << header;
        // The name given in the calendar is the one returned, not the "club" passed in.
        EXPECT_EQ(content.calendarName, "Club de natation");
        EXPECT_EQ(content.plan.added.size(), 1u);
    }
}

}  // namespace
