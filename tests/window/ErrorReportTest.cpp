// The general error box: its text rule and its look.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

#include "AgendaError.h"
#include "ErrorReport.h"
#include "ModalWatch.h"
#include "WindowFixture.h"

namespace {
TEST(ErrorReportText, FullStopAfterCharactersAboveIt) {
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
    QString caption, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    AnswerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            ADD_FAILURE() << "not a message box";
            modal->close();  // never leave a modal open: the test would hang
            return;
        }
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        format = box->textFormat();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        box->buttons().first()->click();
    });
    RunReportingErrors([&] {
        ++done;
        throw AgendaError("<b>Échec</b> de la sauvegarde");
        ++done;
    });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(caption, QCoreApplication::applicationName());
    EXPECT_EQ(text, "<b>Échec</b> de la sauvegarde.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(buttons, QStringList{"OK"});
}
}  // namespace
