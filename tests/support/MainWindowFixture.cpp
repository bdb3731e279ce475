/*
 * Drives a TForm1 over a data file in the fixture's temporary folder. A test writes that file
 * first, creates the window with open or openShown, acts through clickDay, useEditor or the
 * window's own members, then reads the outcome from the file or from the list in memory. Helpers
 * that look at the window need one of the open calls first; only agendaLines, and sortedListLines
 * through it, accept that there is none.
 */
#include "tests/support/MainWindowFixture.h"

#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/StartMode.h"
#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/AlarmState.h"
#include "desktop/TIconForm.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"
#include "tests/support/ModalWatch.h"
#include "ui/MissedAlarmsWindow.h"
#include "ui/TFormJour.h"

// A fatal failure here makes gtest skip the test body, so no test runs without its folder.
void MainWindowFixture::SetUp() { ASSERT_TRUE(folder.isValid()); }

// The window takes its alarm text with it.
void MainWindowFixture::TearDown() { window.reset(); }

std::filesystem::path MainWindowFixture::agendaPath() const {
    return std::filesystem::path(folder.path().toStdString()) / "calepin.dat";
}

void MainWindowFixture::writeAgenda(const Lines& lines) {
    // Opening truncates, so a second call replaces the earlier content; binary mode keeps the CR
    // LF exactly as written.
    std::ofstream out(agendaPath(), std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
}

std::string MainWindowFixture::readAgenda() const {
    std::ifstream in(agendaPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Lines MainWindowFixture::agendaFileLines() const { return Sorted(SplitAgendaText(readAgenda())); }

Lines MainWindowFixture::sortedListLines() const {
    const AgendaList* lines = agendaLines();
    if (lines == nullptr) return {};
    return Sorted(ListLines(*lines));
}

const AgendaList* MainWindowFixture::agendaLines() const {
    return window != nullptr ? window->agenda().AgendaLines() : nullptr;
}

bool MainWindowFixture::alarmPending() const { return window->agenda().AlarmPending(); }

TForm1& MainWindowFixture::open(const QStringList& arguments) {
    // The program's own rule decides the mode, as at a real start.
    std::vector<std::string> given;
    for (const QString& argument : arguments) given.push_back(argument.toStdString());
    // The new window is built before the assignment releases the old one, so on a second call both
    // exist for a moment.
    window =
        std::make_unique<TForm1>(agendaPath(), ModeOfArguments(given) == StartMode::ArgumentMode);
    window->TrayIcon->forceTrayAvailable(true);
    return *window;
}

TForm1& MainWindowFixture::openShown(std::filesystem::path file) {
    if (file.empty()) file = agendaPath();
    window = std::make_unique<TForm1>(file, /*argumentMode=*/false);
    window->TrayIcon->forceTrayAvailable(true);
    window->show();
    window->activateWindow();
    // EXPECT rather than ASSERT, because a function that returns a value cannot hold a fatal
    // assertion.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
}

TCalendrier* MainWindowFixture::monthGrid(int month) const { return window->months->grid(month); }

TCalendrier* MainWindowFixture::clickDay(int month, int day) {
    TCalendrier* grid = monthGrid(month);
    // The cell is worked out from the grid's present state, so the click follows whatever year is
    // shown.
    const GridCell cell = CellOfDay(day, grid->FirstDayShift());
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(cell.col, cell.row).center());
    return grid;
}

bool MainWindowFixture::useEditor(const std::function<void(TFormJour&)>& use) {
    // The watch outlives this call when no box opens: it must hold nothing of this frame.
    auto opened = std::make_shared<bool>(false);
    AnswerNextModal([opened, use](QWidget* modal) {
        auto* editor = qobject_cast<TFormJour*>(modal);
        // Another kind of modal is closed as well, but counts as not opened.
        if (editor != nullptr) {
            *opened = true;
            if (use) use(*editor);
        }
        modal->close();
    });
    // While the editor is open the watch's timer runs inside its event loop, so the flag is
    // settled once this returns.
    window->MenuInscrireactionClick(window->MenuInscrireaction);
    return *opened;
}

void MainWindowFixture::writeLastTick(const char* when) {
    // Replaces the whole state file with a single line, such as "TIC 2026-03-09 18:00:00" followed
    // by the value of ThisMachine.
    std::ofstream(AlarmStateFile(agendaPath()), std::ios::binary)
        << "TIC " << when << " " << ThisMachine() << "\r\n";
}

std::vector<QString> MainWindowFixture::missedRows() const {
    std::vector<QString> rows;
    MissedAlarmsWindow* shown = window->missedAlarmsWindow();
    // A window that is hidden gives the same empty result as one that was not created.
    if (shown == nullptr || !shown->isVisible()) return rows;
    for (int row = 0; row < shown->table->rowCount(); ++row) {
        rows.push_back(shown->table->item(row, 1)->text() + " " +
                       shown->table->item(row, 2)->text());
    }
    return rows;
}
