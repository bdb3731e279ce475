// The CalDAV server's events no record holds, seen from the main window as a
// followed calendar's are: circled, read only in the day editor, never in
// the data file, and gone once the sync is stopped.
#include <QTableWidgetItem>

#include "grid/TCalendrier.h"
#include "remote/CalDavSync.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/CalDavMenu.h"
#include "ui/DayEditorGrid.h"
#include "ui/TFormJour.h"

namespace {

class ServerEventsInWindow : public MainWindowFixture {};

TEST_F(ServerEventsInWindow, CircledAndReadOnlyInTheEditorNeverInTheFile) {
    writeAgenda({"26/03/10  9HV Dentiste"});
    TForm1& form = open();
    ServerEvents& events = form.calDav->sync().serverEvents();
    events.set({"26/03/10 14H  Yoga", "26/03/10 14H  15h30 Course"}, "agenda");
    EXPECT_TRUE(monthGrid(3)->HasFollowedMark(BuildDate(2026, 3, 10)));
    EXPECT_FALSE(monthGrid(3)->HasFollowedMark(BuildDate(2026, 3, 11)));

    clickDay(3, 10);
    QStringList shown;
    bool editable = false;
    ASSERT_TRUE(useEditor([&](TFormJour& editor) {
        for (int row = 1 + TFormJour::kHourRows; row < editor.rowCount(); ++row) {
            shown << editor.cell(TFormJour::kHourCol, row) + QLatin1Char('|') +
                         editor.cell(TFormJour::kActionCol, row);
            editable = editable ||
                       editor.StringGrid1->item(TFormJour::TableRow(row), TFormJour::kActionCol)
                           ->flags()
                           .testFlag(Qt::ItemIsEditable);
        }
    }));
    EXPECT_EQ(shown, (QStringList{"14H|Yoga  (agenda)", "14H|15h30 Course  (agenda)"}));
    EXPECT_FALSE(editable);
    EXPECT_EQ(agendaFileLines(), (Lines{"26/03/10  9HV Dentiste"}));

    events.clear();
    EXPECT_FALSE(monthGrid(3)->HasFollowedMark(BuildDate(2026, 3, 10)));
}

}  // namespace
