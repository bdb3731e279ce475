/*
 * Gives each test a main window in controlled surroundings: a fixed clock, an empty list, two
 * cleared flags and a new tray icon, all of them shared state outside the fixture. SetUp puts
 * these in place before Open builds the window on the data file, so records must be written before
 * Open is called.
 */
#include "WindowFixture.h"

#include <fstream>

#include "AgendaLines.h"
#include "Alarm.h"
#include "DesktopMessage.h"
#include "TCalendrier.h"
#include "TIconForm.h"

void WindowFixture::SetUp() {
    ASSERT_TRUE(folder.isValid());
    clock.set(2026, 3, 10, 10, 0, 0);
    SetCurrentClock(&clock);
    AgendaLines.reset();
    AlarmPending = false;
    ShowAtStart = false;
    TrayIcon = new TIconForm(nullptr);
    TrayIcon->ForceTrayAvailable(true);
}

void WindowFixture::TearDown() {
    // The window goes first, while the tray icon, the list and the clock are still there for its
    // destructor.
    window.reset();
    delete TrayIcon;
    TrayIcon = nullptr;
    AgendaLines.reset();
    ClearDesktopMessage();
    // The clock is a member of the fixture, so the shared pointer to it must be withdrawn before
    // the fixture is destroyed.
    SetCurrentClock(nullptr);
}

TForm1& WindowFixture::Open(const QStringList& arguments) {
    window = std::make_unique<TForm1>(AgendaPath(), QStringList{"calepin"} + arguments);
    return *window;
}

void WindowFixture::WriteAgenda(const std::vector<std::string>& lines) {
    std::ofstream out(AgendaPath(), std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
}

std::filesystem::path WindowFixture::AgendaPath() const {
    return std::filesystem::path(folder.path().toStdString()) / "calepin.dat";
}

TCalendrier* Grid(TForm1& window, int month) {
    // Month 6 gives 5 / 4 = 1 and 5 % 4 = 1: second row, second column.
    return window.MonthGrids[(month - 1) / 4][(month - 1) % 4];
}
