#pragma once
// The main window on a data file in a temporary folder, with a fixed clock
// (Tuesday 15 December 2026, 10:00), and the day command driven from a timer.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "TForm1.h"

class TCalendrier;
class TFormJour;

class DayCommandFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path DataPath() const;
    // Writes the data file: each line followed by CR LF.
    void WriteAgenda(const std::vector<std::string>& lines);
    std::string ReadAgenda() const;
    // The data file's lines, sorted byte-wise.
    std::vector<std::string> AgendaFileLines() const;
    // The list in memory, sorted byte-wise.
    static std::vector<std::string> ListLines();

    // Creates and shows the main window on `file` (the fixture's data file by default).
    TForm1& Open(std::filesystem::path file = {});
    // Left click on a day of the shown year; returns its grid.
    TCalendrier* ClickDay(int month, int day);
    TCalendrier* Grid(int month) const;

    // Runs the day command. `use` acts on the editor while it is open, then the
    // editor is closed as the user would close it. Returns whether it opened.
    bool UseEditor(const std::function<void(TFormJour&)>& use = {});

    FixedClock clock;
    QTemporaryDir folder;
    std::unique_ptr<TForm1> window;
};

std::vector<std::string> Sorted(std::vector<std::string> lines);
