/*
 * Drives a real main window over a data file in a temporary folder, so a test can compare the file
 * and the list in memory after simulated clicks. The clock and the list are shared by the whole
 * program, so setup and teardown reset both around each test. A test writes the file, opens the
 * window, clicks a day, then runs the day command. The grid, click and editor helpers dereference
 * the window, so they need it opened first.
 */
#include "DayCommandFixture.h"

#include <QTest>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "AgendaFile.h"
#include "AgendaLines.h"
#include "DesktopMessage.h"
#include "ModalWatch.h"
#include "TCalendrier.h"
#include "TFormJour.h"

std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

void DayCommandFixture::SetUp() {
    ASSERT_TRUE(folder.isValid());
    clock.set(2026, 12, 15, 10, 0, 0);
    SetCurrentClock(&clock);
    AgendaLines.reset();
}

void DayCommandFixture::TearDown() {
    // The window goes first, while the list and the clock it was opened with still exist.
    window.reset();
    AgendaLines.reset();
    ClearDesktopMessage();
    SetCurrentClock(nullptr);
}

std::filesystem::path DayCommandFixture::DataPath() const {
    return std::filesystem::path(folder.path().toStdString()) / "calepin.dat";
}

void DayCommandFixture::WriteAgenda(const std::vector<std::string>& lines) {
    std::ofstream out(DataPath(), std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
}

std::string DayCommandFixture::ReadAgenda() const {
    std::ifstream in(DataPath(), std::ios::binary);
    // A file that can't be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> DayCommandFixture::AgendaFileLines() const {
    return Sorted(SplitAgendaText(ReadAgenda()));
}

std::vector<std::string> DayCommandFixture::ListLines() {
    // A list that was never created and an empty one give the same result.
    if (AgendaLines == nullptr) return {};
    return Sorted(std::vector<std::string>(AgendaLines->begin(), AgendaLines->end()));
}

TForm1& DayCommandFixture::Open(std::filesystem::path file) {
    if (file.empty()) file = DataPath();
    // On a second call the new window is built before the old one is destroyed.
    window = std::make_unique<TForm1>(file, QStringList{"calepin"});
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
}

TCalendrier* DayCommandFixture::Grid(int month) const {
    // Four months to a row: month 12 is [2][3], month 5 is [1][0].
    return window->MonthGrids[(month - 1) / 4][(month - 1) % 4];
}

TCalendrier* DayCommandFixture::ClickDay(int month, int day) {
    TCalendrier* grid = Grid(month);
    const GridCell cell = CellOfDay(day, grid->FirstDayShift());
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(cell.col, cell.row).center());
    return grid;
}

bool DayCommandFixture::UseEditor(const std::function<void(TFormJour&)>& use) {
    // The watch outlives this call when no box opens: it must hold nothing of this frame.
    auto opened = std::make_shared<bool>(false);
    // Armed before the command, because the result is read as soon as the command returns.
    AnswerNextModal([opened, use](QWidget* modal) {
        auto* editor = qobject_cast<TFormJour*>(modal);
        if (editor != nullptr) {
            *opened = true;
            if (use) use(*editor);
        }
        // A modal window other than the editor is closed too, and the call then returns false.
        modal->close();
    });
    window->MenuInscrireactionClick(window->MenuInscrireaction);
    return *opened;
}
