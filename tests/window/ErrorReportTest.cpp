// The general error box: its text rule and its look.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

#include "core/AgendaError.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "ui/ErrorReport.h"

namespace {
TEST(ErrorReportText, FullStopAfterCharactersAboveIt) {
    // The last character decides, by its code. The full stop is 2E: '-' (2D), ')' (29) and '!'
    // (21) lie below it and get nothing, while '/' (2F), digits, letters and é lie above and get
    // one. A text already ending in a stop gets no second one, and an empty text stays empty.
    const std::pair<const char*, const char*> rows[] = {
        {"Erreur", "Erreur."},
        {"Erreur.", "Erreur."},
        {"Erreur !", "Erreur !"},
        {"(a)", "(a)"},
        {"a/", "a/."},
        {"fin é", "fin é."},
        {"a-", "a-"},
        {"", ""},
        {"12", "12."},
    };
    for (const auto& [given, shown] : rows) {
        EXPECT_EQ(ErrorReportText(QString::fromUtf8(given)), QString::fromUtf8(shown)) << given;
    }
}

TEST(ErrorReport, HandlerErrorShowsTheBoxAndKeepsWhatWasDone) {
    int done = 0;
    MessageBoxSeen seen;
    AnswerMessageBox("OK", &seen);
    RunReportingErrors([&] {
        ++done;
        throw AgendaError("<b>Échec</b> de la sauvegarde");
        // Not reached: the throw leaves the handler here, so done stays at 1, and the first
        // increment is not undone.
        ++done;
    });
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, QCoreApplication::applicationName());
    EXPECT_EQ(seen.text, "<b>Échec</b> de la sauvegarde.");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
}
}  // namespace
