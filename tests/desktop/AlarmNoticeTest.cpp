// The due record as a desktop notification: one at a time, replaced, closed,
// and the user's answers, against a server that only records the calls.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include "desktop/AlarmNotice.h"
#include "desktop/ApplicationService.h"
#include "desktop/WindowActivation.h"
#include "tests/support/FakeNotificationServer.h"

namespace {

using FakeServer = FakeNotificationServer;

const std::string kNine = "26/12/17  9H  Dentiste & <b>co</b>";
const std::string kTen = "26/12/17 10H  Banque";

TEST(AlarmNotice, OnePerDueRecordReplacedThenClosed) {
    FakeServer server;
    AlarmNotice notice(server);
    notice.follow(std::nullopt);
    EXPECT_TRUE(server.posts.empty());

    notice.follow(kNine);
    ASSERT_EQ(server.posts.size(), 1u);
    EXPECT_EQ(server.posts[0].replacesId, 0u);
    EXPECT_EQ(server.posts[0].notice.summary, QStringLiteral("Alarme calendrier"));
    // Plain text: the server side escapes it when it reads markup.
    EXPECT_EQ(server.posts[0].notice.body, QStringLiteral("Dentiste & <b>co</b>"));
    EXPECT_TRUE(server.posts[0].notice.actions.contains(QStringLiteral("Acquitter")));
    server.answer(7);

    notice.follow(kNine);  // the next ticks
    notice.follow(kNine);
    EXPECT_EQ(server.posts.size(), 1u);

    notice.follow(kTen);  // nine acknowledged, ten due: the same notification
    ASSERT_EQ(server.posts.size(), 2u);
    EXPECT_EQ(server.posts[1].replacesId, 7u);
    server.answer(7);

    notice.follow(std::nullopt);  // acknowledged, here or in another copy
    EXPECT_EQ(server.closes, std::vector<quint32>{7});
    notice.follow(kTen);  // due again (the V taken away): a new notification
    ASSERT_EQ(server.posts.size(), 3u);
    EXPECT_EQ(server.posts[2].replacesId, 0u);
}

TEST(AlarmNotice, ClosedBeforeTheServerAnswered) {
    FakeServer server;
    AlarmNotice notice(server);
    notice.follow(kNine);
    notice.follow(std::nullopt);
    EXPECT_TRUE(server.closes.empty());
    server.answer(3);  // late: the notification is for no due record
    EXPECT_EQ(server.closes, std::vector<quint32>{3});
}

TEST(AlarmNotice, DismissedIsNotPostedAgain) {
    FakeServer server;
    AlarmNotice notice(server);
    notice.follow(kNine);
    server.answer(4);
    emit server.closed(4);
    notice.follow(kNine);
    EXPECT_EQ(server.posts.size(), 1u);
    notice.follow(std::nullopt);
    EXPECT_TRUE(server.closes.empty());  // nothing left to close
    notice.follow(kTen);
    ASSERT_EQ(server.posts.size(), 2u);
    EXPECT_EQ(server.posts[1].replacesId, 0u);
}

TEST(AlarmNotice, PostedAgainToAServerThatAppeared) {
    FakeServer server;
    AlarmNotice notice(server);
    emit server.serverAppeared();  // nothing due: nothing to post
    EXPECT_TRUE(server.posts.empty());

    notice.follow(kNine);  // lost: no server yet, no answer
    emit server.serverAppeared();
    ASSERT_EQ(server.posts.size(), 2u);
    EXPECT_EQ(server.posts[1].notice.body, server.posts[0].notice.body);
    server.answer(1);

    emit server.serverAppeared();  // restarted: its old id means nothing there
    ASSERT_EQ(server.posts.size(), 3u);
    EXPECT_EQ(server.posts[2].replacesId, 0u);
    server.answer(2);

    emit server.closed(2);  // dismissed by the user stays dismissed
    emit server.serverAppeared();
    EXPECT_EQ(server.posts.size(), 3u);
}

TEST(AlarmNotice, ActionsOfItsOwnNotificationOnly) {
    FakeServer server;
    AlarmNotice notice(server);
    QSignalSpy acknowledged(&notice, &AlarmNotice::acknowledgeRequested);
    QSignalSpy shown(&notice, &AlarmNotice::windowRequested);
    notice.follow(kNine);
    server.answer(5);

    emit server.actionInvoked(6, QStringLiteral("acquitter"));  // another program's
    EXPECT_EQ(acknowledged.count(), 0);
    emit server.activationToken(5, QStringLiteral("token-1"));
    emit server.actionInvoked(5, QStringLiteral("default"));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown[0][0].value<LauncherTokens>().activationToken, QStringLiteral("token-1"));
    emit server.actionInvoked(5, QStringLiteral("acquitter"));
    ASSERT_EQ(acknowledged.count(), 1);
    EXPECT_EQ(acknowledged[0][0].value<std::string>(), kNine);
}

TEST(NotificationBody, EscapedOnlyForMarkup) {
    const QString text = QStringLiteral("R\u00e9union & <b>vite</b>  \"ici\"");
    EXPECT_EQ(NotificationBody(text, {QStringLiteral("actions")}), text);
    EXPECT_EQ(NotificationBody(text, {QStringLiteral("body"), QStringLiteral("body-markup")}),
              QStringLiteral("R\u00e9union &amp; &lt;b&gt;vite&lt;/b&gt;  &quot;ici&quot;"));
}

TEST(AgendaBusName, OneNamePerFile) {
    const QString name = AgendaBusName("/opt/calepin/calepin.dat");
    EXPECT_TRUE(name.startsWith(QStringLiteral("org.calepin.Calepin.Agenda_")));
    EXPECT_EQ(name.size(), QStringLiteral("org.calepin.Calepin.Agenda_").size() + 16);
    EXPECT_EQ(AgendaBusName("/opt/calepin/../calepin/./calepin.dat"), name);
    EXPECT_NE(AgendaBusName("/home/ana/calepin/calepin.dat"), name);
    EXPECT_EQ(AgendaObjectPath(name), QStringLiteral("/org/calepin/Calepin/") + name.mid(20));
}

// Copies of other builds running beside this one must find this one: for a
// given path the name stays these very bytes, the digits of the lock's name.
TEST(AgendaBusName, StaysTheSameBytes) {
    const std::pair<std::filesystem::path, std::string> names[] = {
        {"/calepin-identity/agenda/calepin.dat", "org.calepin.Calepin.Agenda_1b7dd29aed340578"},
        {"/calepin-identity/agenda/../agenda/./calepin.dat",
         "org.calepin.Calepin.Agenda_1b7dd29aed340578"},
        {"/calepin-identity/Agenda \xC3\xA9t\xC3\xA9/calepin.dat",
         "org.calepin.Calepin.Agenda_6e32378bd67ad7f4"},
        {"/calepin-identity/Agenda \xE9t\xE9/calepin.dat",
         "org.calepin.Calepin.Agenda_dfcbed64a37d542c"},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(AgendaBusName(path).toStdString(), name) << path;
}

// What a later start hands over through Open: a local .ics to import, a
// calendar's address over the web to follow; anything else only brings the
// window forward.
TEST(ApplicationServiceOpen, ImportsFilesAndFollowsWebAddressesOnly) {
    QTemporaryDir folder;
    const QString invitation = folder.filePath(QStringLiteral("Invitation.ICS"));
    ASSERT_TRUE(QFile(invitation).open(QIODevice::WriteOnly));
    const QString note = folder.filePath(QStringLiteral("note.txt"));
    ASSERT_TRUE(QFile(note).open(QIODevice::WriteOnly));
    const struct {
        const char* uri;
        const char* follow;  // the address followRequested carries; null: none
        bool imports;
    } cases[] = {
        {"webcal://example.org/club.ics", "webcal://example.org/club.ics", false},
        {"WEBCALS://example.org/club.ics", "WEBCALS://example.org/club.ics", false},
        {"https://example.org/club.ics?token=a%20b", "https://example.org/club.ics?token=a%20b",
         false},
        {"http://127.0.0.1:8080/club.ics", "http://127.0.0.1:8080/club.ics", false},
        {"webcal:///club.ics", nullptr, false},
        {"ftp://example.org/club.ics", nullptr, false},
        {"javascript:alert(1)", nullptr, false},
        {"file:///etc/passwd", nullptr, false},
        {"http://exa mple.org/club.ics", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        ApplicationService service("/opt/calepin/calepin.dat");
        QSignalSpy follows(&service, &ApplicationService::followRequested);
        QSignalSpy imports(&service, &ApplicationService::importRequested);
        QSignalSpy activations(&service, &ApplicationService::activated);
        service.open({QString::fromUtf8(c.uri)}, {});
        ASSERT_EQ(follows.count(), c.follow != nullptr ? 1 : 0);
        if (c.follow != nullptr) {
            EXPECT_EQ(follows[0][0].toString(), QString::fromUtf8(c.follow));
        }
        EXPECT_EQ(imports.count(), 0);
        EXPECT_EQ(activations.count(), c.follow != nullptr ? 0 : 1);
    }
    ApplicationService service("/opt/calepin/calepin.dat");
    QSignalSpy follows(&service, &ApplicationService::followRequested);
    QSignalSpy imports(&service, &ApplicationService::importRequested);
    service.open({QUrl::fromLocalFile(invitation).toString(), QUrl::fromLocalFile(note).toString(),
                  QStringLiteral("webcal://example.org/club.ics")},
                 {});
    ASSERT_EQ(imports.count(), 1);
    EXPECT_EQ(imports[0][0].toString(), invitation);
    EXPECT_EQ(follows.count(), 1);
}

TEST(StartupIdTime, TheLaunchTime) {
    EXPECT_EQ(StartupIdTime(QStringLiteral("openbox-123-host-calepin-0_TIME4242")), 4242u);
    EXPECT_EQ(StartupIdTime(QStringLiteral("gnome-shell/Calepin/1-2-host_TIME17")), 17u);
    EXPECT_FALSE(StartupIdTime(QStringLiteral("no-time-here")));
    EXPECT_FALSE(StartupIdTime(QStringLiteral("x_TIMEabc")));
}

}  // namespace
