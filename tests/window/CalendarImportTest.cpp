// Opening an .ics file: the dialog's answer decides whether the agenda file
// changes; a file that is no calendar goes to the error box.
#include <QFile>

#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalWatch.h"
#include "ui/CalendarImport.h"

namespace {

const char* const kInvitation =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//FR\r\n"
    "BEGIN:VEVENT\r\nUID:1@test\r\nDTSTAMP:20260301T000000Z\r\n"
    "DTSTART:20260312T140000\r\nSUMMARY:Dentiste\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class CalendarImport : public MainWindowFixture {
  protected:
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
    PressInNextModal("Annuler");
    EXPECT_TRUE(ImportCalendarFile(agendaPath(), ics));
    EXPECT_EQ(readAgenda(), "26/03/10 10H  Banque\r\n");

    PressInNextModal("Importer");
    EXPECT_TRUE(ImportCalendarFile(agendaPath(), ics));
    EXPECT_EQ(readAgenda(), "26/03/10 10H  Banque\r\n26/03/12 14H  Dentiste\r\n");
}

TEST_F(CalendarImport, NoCalendarGoesToTheErrorBoxAndNothingIsWritten) {
    writeAgenda({"26/03/10 10H  Banque"});
    const std::filesystem::path ics = calendar("pas un calendrier\r\n");
    MessageBoxSeen box;
    AnswerMessageBox("OK", &box);
    EXPECT_FALSE(ImportCalendarFile(agendaPath(), ics));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.text.contains("invitation.ics")) << box.text.toStdString();
    EXPECT_EQ(readAgenda(), "26/03/10 10H  Banque\r\n");
}

}  // namespace
