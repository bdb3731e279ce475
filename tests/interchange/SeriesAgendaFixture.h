#pragma once
// What the tests of an agenda with series share: a data file and its side
// file in a folder of their own, read with the program's series calendar.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/Agenda.h"
#include "core/SeriesFile.h"
#include "interchange/RuleSeriesCalendar.h"
#include "tests/support/TestFiles.h"

inline TDateTime Day(int year, int month, int day) {
    return BuildDate(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                     static_cast<std::uint16_t>(day));
}

inline const Series kMondays{"26/01/05", " 9H", "FREQ=WEEKLY;BYDAY=MO", false, {}, "R\xE9union"};
inline const Series kDaily{"26/01/01", "18H", "FREQ=DAILY", false, {}, "Sport"};

class SeriesAgendaFixture : public ::testing::Test {
  protected:
    // An agenda over `file` with the series calendar, loaded.
    std::unique_ptr<Agenda> Open() {
        auto agenda = std::make_unique<Agenda>(file);
        agenda->setSeriesCalendar(std::make_shared<RuleSeriesCalendar>());
        EXPECT_TRUE(agenda->open());
        agenda->load();
        return agenda;
    }
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "calepin.dat";
    const std::filesystem::path side = folder.path() / "calepin.rep";
};
