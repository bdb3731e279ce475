#pragma once
// A main window on a data file in a temporary folder, a fixed clock (Tuesday
// 10 March 2026, 10:00) and a tray icon that acts as if a notification area were there.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "TForm1.h"

class WindowFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window with these arguments after the program's name.
    TForm1& Open(const QStringList& arguments = {});
    // Writes the data file: each line followed by CR LF.
    void WriteAgenda(const std::vector<std::string>& lines);
    std::filesystem::path AgendaPath() const;

    FixedClock clock;
    QTemporaryDir folder;
    std::unique_ptr<TForm1> window;
};

// The grid showing month 1..12.
class TCalendrier;
TCalendrier* Grid(TForm1& window, int month);
