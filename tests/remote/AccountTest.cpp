// The account's checks, vdirsyncer's configuration written from outside
// values, and vdirsyncer's failures put into French.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "remote/CalDavAccount.h"
#include "remote/SyncMessages.h"

namespace {

// Each refused account has a single wrong field, so a failure points at one check: the scheme, the
// missing host, a blank login, or a calendar name that is empty or climbs out of its folder.
TEST(AccountTest, AddressesLoginsAndCalendarsAreChecked) {
    const struct {
        CalDavAccount account;
        bool fine;
    } cases[] = {
        {{"https://cloud.example.org/remote.php/dav/", "marie", "personnel"}, true},
        {{"http://127.0.0.1:5232/", "marie", "agenda"}, true},
        {{"file:///etc/passwd", "marie", "agenda"}, false},
        {{"webcal://example.org/", "marie", "agenda"}, false},
        {{"https://", "marie", "agenda"}, false},
        {{"https://example.org/", " ", "agenda"}, false},
        {{"https://example.org/", "marie", "../autre"}, false},
        {{"https://example.org/", "marie", ""}, false},
    };
    for (const auto& c : cases) {
        // AccountProblem returns a value only when something is wrong, hence the negation.
        EXPECT_EQ(!AccountProblem(c.account).has_value(), c.fine) << c.account.url.toStdString();
    }
}

TEST(AccountTest, OutsideValuesStayValuesInTheConfiguration) {
    const CalDavPlace place("/tmp/calepin.dat", "/tmp/home");
    // A login that tries to end its string and add a setting of its own.
    const CalDavAccount account{"https://example.org/", "marie\"\nconflict_resolution = \"a wins",
                                "agenda"};
    const QString config = VdirsyncerConfig(account, place, {"/usr/bin/secret-tool", "lookup"});
    const QStringList lines = config.split('\n');
    // The configuration has one such line of its own. If the login's newline were written as it
    // is, the split would give a second line starting with this key.
    EXPECT_EQ(lines.filter(QRegularExpression("^conflict_resolution")).size(), 1);
    // Reads a setting back as JSON, so escapes are undone and the result can be compared with what
    // went in. A missing key gives an empty array, which fails the comparisons below.
    const auto value = [&lines](const QString& key) {
        for (const QString& line : lines) {
            if (line.startsWith(key + " = ")) {
                // QJsonDocument wants an array or object at the top, so the value is wrapped in
                // brackets and becomes element 0. The 3 skips the " = " after the key.
                return QJsonDocument::fromJson(("[" + line.mid(key.size() + 3) + "]").toUtf8())
                    .array();
            }
        }
        return QJsonArray();
    };
    EXPECT_EQ(value("username").at(0).toString(), account.login);
    EXPECT_EQ(value("password.fetch").at(0).toArray(),
              (QJsonArray{"command", "/usr/bin/secret-tool", "lookup"}));
    // The password is fetched by a command; "password.fetch = " does not contain this text, a
    // password written in plain would.
    EXPECT_FALSE(config.contains("password ="));
    // The secret store's key is the agenda's identity: hex digits only.
    EXPECT_TRUE(
        SecretStoreCommand(place.secretKey).last().contains(QRegularExpression("^[0-9a-f]{16}$")));
}

// The delay passed in shows up in the messages that announce a new try, and the exit code only in
// the last case, where the output matches no known failure.
TEST(AccountTest, VdirsyncerFailuresSayWhatHappensNext) {
    const struct {
        const char* output;
        const char* french;
    } cases[] = {
        {"error: Unknown error occurred: 401, message='Unauthorized', url=URL('http://h/')",
         "identifiant ou mot de passe refusé"},
        {"error: Unknown error occurred for calepin/calepin: Cannot connect to host 127.0.0.1:5232 "
         "ssl:default [Connect call failed ('127.0.0.1', 5232)]",
         "serveur injoignable, nouvel essai dans 15 min"},
        {"error: Unknown error occurred: Command '['/usr/bin/secret-tool']' returned non-zero exit "
         "status 1.",
         "mot de passe introuvable dans le trousseau du bureau"},
        {"error: calepin/calepin: Storage \"calepin_remote\" was completely emptied.",
         "un côté a été vidé entièrement : rien n'a été supprimé, vérifiez le calendrier du "
         "serveur"},
        {"something new",
         "échec de la synchronisation (vdirsyncer, code 1), nouvel essai dans 15 min"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncFailure(1, QString::fromUtf8(c.output), 15).toStdString(), c.french);
    }
    // Both wordings that ask for a discovery must be recognised, while an ordinary progress line
    // must not set one off.
    EXPECT_TRUE(NeedsDiscovery("critical: Please run `vdirsyncer discover calepin`  before"));
    EXPECT_TRUE(NeedsDiscovery("critical: Detected change in config file, please run"));
    EXPECT_FALSE(NeedsDiscovery("Syncing calepin/calepin"));
}

}  // namespace
