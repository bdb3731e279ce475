// Opening an .ics file: the dialog's answer decides whether the agenda file
// changes; a file that is no calendar goes to the error box.
#include <QDialog>
#include <QFile>
#include <QPushButton>

#include "core/SeriesFile.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "ui/CalendarImport.h"

namespace {

// One event without an end time, on 12 March 2026 at 14:00; imported, it becomes the record
// "26/03/12 14H  Dentiste".
const char* const kInvitation =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//FR\r\n"
    "BEGIN:VEVENT\r\nUID:1@test\r\nDTSTAMP:20260301T000000Z\r\n"
    "DTSTART:20260312T140000\r\nSUMMARY:Dentiste\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// These tests open no main window: the import works directly on the data file's path.
class CalendarImport : public MainWindowFixture {
  protected:
    // The file is closed on return, so the import reads its full content. The fixed name matters
    // to the error box test, which looks for it.
    std::filesystem::path calendar(const char* text) {
        const QString path = folder.filePath("invitation.ics");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path.toStdString();
    }
};

TEST_F(CalendarImport, ImporterAddsAnnulerAddsNothing) {
    writeAgenda({"26/03/10 10H  Banque"});
    const std::filesystem::path ics = calendar(kInvitation);
    // Armed before the import, which does not return until its dialog is answered.
    PressInNextModal("Annuler");
    // Cancelling still returns true; false is the result for a file that is no calendar.
    EXPECT_TRUE(ImportCalendarFile(agendaPath(), ics));
    EXPECT_EQ(readAgenda(), "26/03/10 10H  Banque\r\n");

    PressInNextModal("Importer");
    EXPECT_TRUE(ImportCalendarFile(agendaPath(), ics));
    EXPECT_EQ(readAgenda(), "26/03/10 10H  Banque\r\n26/03/12 14H  Dentiste\r\n");
}

// A repeated event becomes one series in the side file, its override an
// ordinary record; importing the same file again adds nothing.
TEST_F(CalendarImport, ARepeatedEventBecomesASeries) {
    writeAgenda({"26/03/10 10H  Banque"});
    // A weekly event from Monday 2 March 2026 at 18:00. The second VEVENT has the same UID, and
    // its RECURRENCE-ID names the occurrence of 9 March, which it replaces.
    const std::filesystem::path ics = calendar(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//FR\r\n"
        "BEGIN:VEVENT\r\nUID:w@test\r\nDTSTAMP:20260301T000000Z\r\n"
        "DTSTART:20260302T180000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\nSUMMARY:Chorale\r\n"
        "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:w@test\r\nDTSTAMP:20260301T000000Z\r\n"
        "RECURRENCE-ID:20260309T180000\r\nDTSTART:20260309T180000\r\n"
        "SUMMARY:Chorale au temple\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // A side file that cannot be opened reads as empty, so the comparison fails instead of the
    // helper.
    const auto side = [this] {
        QFile file(QString::fromStdString(SeriesFile(agendaPath()).string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    // The first pass imports; the second meets an agenda that already holds both parts, so the
    // import button must be disabled and both files must stay the same.
    for (int time = 0; time < 2; ++time) {
        if (time == 0) {
            PressInNextModal("Importer");
        } else {
            AnswerNextModal([](QWidget* modal) {
                auto* import = modal->findChild<QPushButton*>(QStringLiteral("import"));
                ASSERT_NE(import, nullptr);
                EXPECT_FALSE(import->isEnabled());
                static_cast<QDialog*>(modal)->reject();
            });
        }
        EXPECT_TRUE(ImportCalendarFile(agendaPath(), ics));
        // Only the changed occurrence is here, ahead of Banque because 9 March comes before 10
        // March; the weekly rule is in the side file.
        EXPECT_EQ(readAgenda(), "26/03/09 18H  Chorale au temple\r\n26/03/10 10H  Banque\r\n");
        EXPECT_EQ(side(), "26/03/02 18H FREQ=WEEKLY;BYDAY=MO - Chorale\r\n");
    }
}

TEST_F(CalendarImport, NoCalendarGoesToTheErrorBoxAndNothingIsWritten) {
    writeAgenda({"26/03/10 10H  Banque"});
    const std::filesystem::path ics = calendar("pas un calendrier\r\n");
    MessageBoxSeen box;
    AnswerMessageBox("OK", &box);
    EXPECT_FALSE(ImportCalendarFile(agendaPath(), ics));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // The box must name the file that was refused.
    EXPECT_TRUE(box.text.contains("invitation.ics")) << box.text.toStdString();
    EXPECT_EQ(readAgenda(), "26/03/10 10H  Banque\r\n");
}

}  // namespace
