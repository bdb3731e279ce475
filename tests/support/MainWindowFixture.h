#pragma once
// A main window on a data file in a temporary folder, a fixed clock (Tuesday
// 10 March 2026, 10:00, until a test sets another) and a tray icon that acts
// as if a notification area were there.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FixedClock.h"
#include "tests/support/TestLists.h"
#include "ui/TForm1.h"

class TCalendrier;
class TFormJour;

class MainWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path agendaPath() const;
    // Writes the data file: each line followed by CR LF.
    void writeAgenda(const Lines& lines);
    std::string readAgenda() const;
    // The data file's lines, sorted byte-wise.
    Lines agendaFileLines() const;
    // The list in memory, sorted byte-wise.
    Lines sortedListLines() const;
    // The window's record list (null before creation and after close) and
    // pending flag.
    const AgendaList* agendaLines() const;
    bool alarmPending() const;

    // Creates the window with these arguments after the program's name.
    TForm1& open(const QStringList& arguments = {});
    // Creates, shows and activates the window on `file` (the fixture's data
    // file by default), with no arguments.
    TForm1& openShown(std::filesystem::path file = {});
    // The grid showing month 1..12.
    TCalendrier* monthGrid(int month) const;
    // Left click on a day of the shown year; returns its grid.
    TCalendrier* clickDay(int month, int day);
    // Runs the day command. `use` acts on the editor while it is open, then the
    // editor is closed as the user would close it. Returns whether it opened.
    bool useEditor(const std::function<void(TFormJour&)>& use = {});

    // The alarm state as a run on this machine left it at its last tick
    // (`when`: "yyyy-mm-dd hh:mm:ss"), for the alarms missed since.
    void writeLastTick(const char* when);
    // The rows of « Alarmes manquées », "hour text" each; none when it is closed.
    std::vector<QString> missedRows() const;

    TestClock clock{2026, 3, 10, 10};
    QTemporaryDir folder;
    std::unique_ptr<TForm1> window;
};
