// The month grids' export entry: its place in the menu, the save dialog, the
// file written and the one line that says so; a failure goes to the error box.
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "core/AgendaLines.h"
#include "core/SeriesFile.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"

namespace {

const Lines kRecords{"26/03/12 14H  Dentiste", "26/03/13  9HV R\xE9union"};

class ExportCommand : public MainWindowFixture {
  protected:
    QString exportPath(const char* name) const { return folder.filePath(name); }
};

TEST_F(ExportCommand, AfterTheYearEntriesOfTheMonthMenu) {
    TForm1& form = open();
    QStringList texts;
    for (QAction* action : form.PopupMenu1->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Inscrire/supprimer une action", "", "Changer l'année",
                                  "Année précédente", "Année suivante", "Cette année",
                                  "Exporter (iCalendar)...", "Suivre un agenda...",
                                  "Synchroniser avec un serveur CalDAV...", ""}));
    EXPECT_EQ(form.PopupMenu1->actions().value(6), form.MenuExporter);
}

// The real save dialog, answered as the user would: once the name field has
// the focus, a name typed over the suggested one, then Return. Qt's
// selectFile() leaves a focused name field alone, and the focus comes a moment
// after the dialog shows: a name set that way is lost whenever the focus won.
TEST_F(ExportCommand, WritesTheChosenFileAndSaysHowManyWentThere) {
    writeAgenda(kRecords);
    TForm1& form = open();
    const QString path = exportPath("export.ics");
    QString suggested;
    MessageBoxSeen box;
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        suggested = dialog->selectedFiles().value(0);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr || !QTest::qWaitFor([name] { return name->hasFocus(); })) {
            ADD_FAILURE() << "the name field never took the focus";
            dialog->reject();
            return;
        }
        // Not a path: the field's completer would offer folders as it is typed.
        dialog->setDirectory(folder.path());
        name->selectAll();
        QTest::keyClicks(name, "export.ics");
        EXPECT_EQ(name->text(), "export.ics");
        AnswerMessageBox("OK", &box);
        QTest::keyClick(name, Qt::Key_Return);
    });
    form.MenuExporter->trigger();

    EXPECT_TRUE(suggested.endsWith("/calepin.ics")) << suggested.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 2);
    EXPECT_TRUE(text.contains("SUMMARY:R\xC3\xA9union"));
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.text, QString("2 enregistrements exportés dans « %1 ».").arg(path));
}

// The side file's series go along, each one repeated event.
TEST_F(ExportCommand, TheSeriesGoAlong) {
    writeAgenda(kRecords);
    {
        QFile side(QString::fromStdString(SeriesFile(agendaPath()).string()));
        ASSERT_TRUE(side.open(QIODevice::WriteOnly));
        side.write("26/03/02 18H FREQ=WEEKLY;BYDAY=MO - Chorale\r\n");
    }
    TForm1& form = open();
    const QString path = exportPath("series.ics");
    form.askExportPath = [path](QWidget*, const QString&) { return path; };
    MessageBoxSeen box;
    AnswerMessageBox("OK", &box);
    form.MenuExporter->trigger();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 3);
    EXPECT_TRUE(text.contains("RRULE:FREQ=WEEKLY;BYDAY=MO\r\n"));
    EXPECT_TRUE(text.contains("SUMMARY:Chorale\r\n"));
    EXPECT_EQ(box.text,
              QString("2 enregistrements et 1 répétition exportés dans « %1 ».").arg(path));
}

TEST_F(ExportCommand, CancelledDialogWritesNothing) {
    writeAgenda(kRecords);
    TForm1& form = open();
    form.askExportPath = [](QWidget*, const QString&) { return QString(); };
    form.MenuExporter->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(QFile::exists(exportPath("calepin.ics")));
}

TEST_F(ExportCommand, FileThatCannotBeWrittenGoesToTheErrorBox) {
    writeAgenda(kRecords);
    TForm1& form = open();
    const QString path = exportPath("absent/export.ics");
    form.askExportPath = [path](QWidget*, const QString&) { return path; };
    MessageBoxSeen box;
    AnswerMessageBox("OK", &box);
    form.MenuExporter->trigger();
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
