// The follow command as the user meets it: the address, a login when the
// server asks, what the calendar holds, « Suivre »; and the main window's
// menu lines of the calendars followed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "remote/CalendarFollower.h"
#include "tests/remote/RemoteFixture.h"
#include "tests/support/FixedClock.h"
#include "ui/FollowCommand.h"

namespace {

// Answers the modal boxes in turn, passing over the box that waits for the
// server; a box beyond the script is closed so no test hangs.
class ModalScript {
  public:
    using Step = std::function<void(QWidget*)>;
    // The command blocks in its own modal loops, so the test cannot act between two boxes. A timer
    // still fires inside those loops, which is why the script has to exist before the command is
    // run.
    explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(20);
    }
    // Tells that each expected box appeared and its step was begun, not that the checks in the
    // steps passed.
    bool finished() const { return steps_.empty(); }

  private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        // A box stays the active one for a while after it is answered. Comparing with the last one
        // keeps the next step from being spent on it.
        if (modal == nullptr || modal == last_ || modal->objectName() == "followWait") return;
        last_ = modal;
        if (steps_.empty()) {
            modal->close();
            return;
        }
        Step step = std::move(steps_.front());
        // Removed before it runs, so the queue already stands at the next step whatever the button
        // pressed in this one sets off.
        steps_.pop_front();
        step(modal);
    }
    std::deque<Step> steps_;
    QTimer timer_;
    // Becomes null when the box is deleted, so a new box that happens to get the same memory
    // address is not taken for the old one.
    QPointer<QWidget> last_;
};

void Type(QWidget* dialog, const char* field, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->setText(text);
}

void Press(QWidget* dialog, const char* button) {
    auto* push = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(push, nullptr) << button;
    // click() does nothing on a disabled button. Without this check the box would just stay open
    // with no word of why.
    ASSERT_TRUE(push->isEnabled()) << button;
    push->click();
}

// The labels come in the order findChildren gives them, joined by line ends. A message box's own
// text is added last, so callers can search one string for either kind of box.
QString Labels(QWidget* dialog) {
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) texts << box->text();
    return texts.join(QLatin1Char('\n'));
}

class FollowCommandTest : public ::testing::Test {
  protected:
    // Returns once the last box is closed: the id of the calendar now followed, or an empty string
    // when nothing was followed.
    QString run(const QString& address) {
        return RunFollowCommand(list, secrets, network, address, nullptr);
    }
    TestClock clock{2026, 12, 15, 10};
    CalendarServer server;
    TempFolder folder;
    FollowedList list{folder.path()};
    MemorySecretStore secrets;
    QNetworkAccessManager network;
};

TEST_F(FollowCommandTest, AsksForTheLoginShowsWhatItHoldsAndFollows) {
    server.put("club.ics", Calendar({Event("a", "20261215T140000", "Piscine")},
                                    "X-WR-CALNAME:Club de natation\r\n"));
    server.put("club.ics.auth", "marie:s3cret");
    const QString webcal =
        server.address("club.ics").replace(QStringLiteral("http://"), QStringLiteral("webcal://"));
    // Filled by the last step and checked after run(), so it has to be declared before the script
    // that refers to it.
    QString heading;
    // webcal:// is https, which this server does not speak: the address is
    // corrected in the field, as a user would.
    ModalScript script({
        [&](QWidget* ask) {
            EXPECT_EQ(ask->findChild<QLineEdit*>("address")->text(), webcal);
            Type(ask, "address", server.address("club.ics"));
            Press(ask, "accept");
        },
        [&](QWidget* login) {
            EXPECT_TRUE(Labels(login).contains(QStringLiteral("demande un identifiant")));
            Type(login, "login", QStringLiteral("marie"));
            // A wrong password first: the command has to ask again and say so, not give up.
            Type(login, "password", QStringLiteral("faux"));
            Press(login, "accept");
        },
        [&](QWidget* login) {
            EXPECT_TRUE(Labels(login).contains(QStringLiteral("refusé")));
            Type(login, "login", QStringLiteral("marie"));
            Type(login, "password", QStringLiteral("s3cret"));
            Press(login, "accept");
        },
        [&](QWidget* look) {
            heading = Labels(look);
            const auto* added = look->findChild<QTableWidget*>("added");
            ASSERT_NE(added, nullptr);
            EXPECT_EQ(added->item(0, 2)->text(), QStringLiteral("Piscine"));
            // The button keeps the object name "import" but reads « Suivre » here, so the script
            // finds it by name and checks its text apart.
            EXPECT_EQ(look->findChild<QPushButton*>("import")->text(), QStringLiteral("Suivre"));
            Press(look, "import");
        },
    });
    const QString id = run(webcal);
    EXPECT_TRUE(script.finished());
    ASSERT_FALSE(id.isEmpty());
    // No name was typed, so the heading takes the one the calendar gives itself. The same name is
    // saved in the list below.
    EXPECT_TRUE(heading.startsWith(QStringLiteral("« Club de natation » : 1 rendez-vous")))
        << heading.toStdString();
    const std::vector<FollowedCalendar> followed = list.read();
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0].name, QStringLiteral("Club de natation"));
    EXPECT_TRUE(followed[0].hasLogin);
    // The ETag of this read is kept with the entry, so a later read can ask whether the calendar
    // has changed.
    EXPECT_FALSE(followed[0].validators.etag.isEmpty());
    EXPECT_EQ(secrets.secrets.at(LoginKey(followed[0].address)).password, QStringLiteral("s3cret"));
    // The command stores the calendar it has just shown, without waiting for a follower to fetch
    // it.
    EXPECT_TRUE(list.hasCopy(id));
}

TEST_F(FollowCommandTest, RefusesWhatIsNoCalendarAndFollowsNothing) {
    const std::pair<std::string, const char*> cases[] = {
        {"<html>Maintenance</html>", "ne peut pas être suivi"},
        {"", "ne peut pas être suivi"},
    };
    // Each pass makes its own script, since a script is used up by its steps and its timer must
    // end with it.
    for (const auto& [body, said] : cases) {
        server.put("club.ics", body);
        QString seen;
        ModalScript script({
            [&](QWidget* ask) {
                Type(ask, "name", QStringLiteral("Club"));
                Press(ask, "accept");
            },
            [&](QWidget* box) {
                // The text is taken before the box is closed, as the box may be gone by the time
                // run() returns.
                seen = Labels(box);
                box->close();
            },
        });
        EXPECT_TRUE(run(server.address("club.ics")).isEmpty());
        EXPECT_TRUE(seen.contains(QString::fromUtf8(said))) << seen.toStdString();
    }
    // From here on nothing answers at the address, so the message has to speak of the server and
    // not of the content.
    server.stop();
    QString seen;
    ModalScript script({
        [&](QWidget* ask) { Press(ask, "accept"); },
        [&](QWidget* box) {
            seen = Labels(box);
            box->close();
        },
    });
    EXPECT_TRUE(run(server.address("club.ics")).isEmpty());
    EXPECT_TRUE(seen.contains(QStringLiteral("n'a pas pu être lu : serveur injoignable")))
        << seen.toStdString();
    // Checked after all three refusals: none of them may leave an entry behind.
    EXPECT_TRUE(list.read().empty());
}

}  // namespace
