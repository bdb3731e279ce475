// The account's dialog from the month grids' menu: a wrong address is said
// and asked again, nothing saved; a saved account shows its state line, and
// « Ne plus synchroniser » forgets it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "core/Agenda.h"
#include "remote/CalDavAccount.h"
#include "remote/CalDavSync.h"
#include "tests/support/ModalWatch.h"
#include "tests/support/TestFiles.h"
#include "ui/CalDavMenu.h"

namespace {

// Gives each test an agenda with one record, in its own folder, and a menu for CalDavMenu to add
// its actions to.
class CalDavMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before any CalDavPlace is built, so that data kept under the user's data folder goes
        // to the test's own.
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        WriteBytes(file, "26/12/15 14H  Dentiste\r\n");
        ASSERT_TRUE(agenda.open());
        ASSERT_TRUE(agenda.load());
    }
    // Fills the next account dialog and presses `button`.
    static void FillNextDialog(const QString& address, const QString& button) {
        // Must be called before the action is triggered, since the modal dialog holds up the test
        // until it closes. Address and button are captured by value because the answer runs after
        // this function has returned.
        AnswerNextModal([address, button](QWidget* dialog) {
            // With the variable set, a picture of the dialog is saved there before the fields are
            // filled.
            if (const char* shots = std::getenv("CALEPIN_XDESK_SHOTS")) {
                dialog->grab().save(QString::fromLocal8Bit(shots) + "/caldav-account.png");
            }
            dialog->findChild<QLineEdit*>("adresse")->setText(address);
            dialog->findChild<QLineEdit*>("identifiant")->setText("marie");
            dialog->findChild<QLineEdit*>("motDePasse")->setText("bon-mot");
            for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
                if (candidate->text() == button) candidate->click();
            }
        });
    }
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "calepin.dat";
    Agenda agenda{file};
    QWidget window;
    // Declared after its parent window, so it is destroyed first and the window does not delete it
    // a second time.
    QMenu menu{&window};
};

TEST_F(CalDavMenuTest, AWrongAddressIsSaidAndNothingIsSaved) {
    CalDavMenu calDav(&menu, agenda, &window);
    EXPECT_EQ(calDav.action->text(), "Synchroniser avec un serveur CalDAV...");
    FillNextDialog("ftp://example.org/", "OK");
    MessageBoxSeen seen;
    // The timers run inside the dialog's own event loop while trigger() waits. The first answers
    // the message box, the second closes the account dialog, which has come back for another
    // address; without it trigger() would not return.
    QTimer::singleShot(300, [&seen] {
        AnswerMessageBox("OK", &seen);
        QTimer::singleShot(300, [] { AnswerNextModal([](QWidget* w) { w->close(); }); });
    });
    calDav.action->trigger();
    EXPECT_EQ(seen.text, "L'adresse du serveur doit commencer par https:// ou http://.");
    EXPECT_FALSE(std::filesystem::exists(CalDavPlace(file).folder));
    EXPECT_FALSE(calDav.stateLine->isVisible());
}

TEST_F(CalDavMenuTest, ASavedAccountShowsItsStateAndCanBeForgotten) {
    const CalDavPlace place(file);
    SaveAccount({"http://127.0.0.1:9/", "marie", "agenda"}, place, {"/bin/false"});
    CalDavMenu calDav(&menu, agenda, &window);
    calDav.sync().setProgram("/bin/false");  // every run fails
    calDav.start();
    // Waits for the first run to fail, as the state line is only checked once it has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calDav.sync().running(); }, 20000));
    EXPECT_TRUE(calDav.stateLine->isVisible());
    EXPECT_TRUE(calDav.stateLine->text().startsWith("CalDAV : "));
    // The line informs and can't be chosen.
    EXPECT_FALSE(calDav.stateLine->isEnabled());

    AnswerNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("adresse")->text(), "http://127.0.0.1:9/");
        // The saved address is shown again, the password field stays blank.
        EXPECT_EQ(dialog->findChild<QLineEdit*>("motDePasse")->text(), "");
        dialog->findChild<QPushButton*>("neplus")->click();
    });
    calDav.action->trigger();
    // Forgetting must remove the account's folder, hide the state line and stop the
    // synchronisation together.
    EXPECT_FALSE(std::filesystem::exists(place.folder));
    EXPECT_FALSE(calDav.stateLine->isVisible());
    EXPECT_FALSE(calDav.sync().active());
}

}  // namespace
