// The step between the records and the sync folder, on a large agenda, while
// the event loop runs: the window keeps being served, and a day edited while
// the worker plans is neither lost nor undone by the plan.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "core/Agenda.h"
#include "core/AgendaStore.h"
#include "interchange/LocalZone.h"
#include "remote/CalDavAccount.h"
#include "remote/CalDavSync.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"

namespace {

constexpr long kRecords = 30000;

// Sixteen records a day from 2020 on, one an hour.
std::string Records(long count) {
    std::string text;
    const TDateTime first = BuildDate(2020, 1, 1);
    for (long i = 0; i < count; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%s %2ldH  Rendez-vous %ld\r\n",
                      DayKey(first + static_cast<double>(i / 16)).c_str(), 7 + i % 16, i);
        text += line;
    }
    return text;
}

TEST(StepThreadTest, TheEventLoopRunsWhileALargeStepWorksAndAnEditMeanwhileStays) {
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "calepin.dat";
    WriteBytes(file, Records(kRecords));
    // In vdirsyncer's place: every discovery and sync goes through at once.
    const std::filesystem::path program = folder.path() / "vdirsyncer";
    WriteBytes(program, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const LocalZone zone{"Europe/Paris"};
    Agenda agenda{file};
    ASSERT_TRUE(agenda.open());
    ASSERT_TRUE(agenda.load());
    const CalDavPlace place{file, folder.path() / "data-home"};
    SaveAccount({"http://127.0.0.1:9/", "marie", "agenda"}, place, {});
    CalDavSync sync{agenda, place, zone};
    sync.setProgram(QString::fromStdString(program.string()));
    sync.setClock([] { return std::int64_t{1797325200}; });

    const TDateTime day = BuildDate(2020, 1, 1);
    int ticksWhileStepping = 0;
    bool edited = false;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!sync.stepping()) return;
        ++ticksWhileStepping;
        if (!edited) {
            // As the day editor would, while the worker has a copy.
            edited = true;
            const DayEdit taken = agenda.takeDay(day);
            std::vector<std::string> records = taken.records;
            records.front() += " chez le notaire";
            agenda.putDayBack(taken, records);
            sync.requestSync();
        }
    });
    tick.start();
    QSignalSpy finished(&sync, &CalDavSync::cycleFinished);
    ASSERT_TRUE(sync.start());
    const std::filesystem::path item = place.items() / "200101-07.ics";
    // The plan the edit outran is dropped and the next cycle carries the edit.
    auto carried = [&] {
        return !sync.running() && std::filesystem::exists(item) &&
               ReadBytes(item).find("notaire") != std::string::npos;
    };
    ASSERT_TRUE(QTest::qWaitFor(carried, 120000)) << sync.state().toStdString();
    EXPECT_TRUE(finished.last().first().toBool()) << sync.state().toStdString();
    EXPECT_GT(ticksWhileStepping, 10);

    AgendaList onDisk;
    LoadAgendaFile(onDisk, file);
    EXPECT_EQ(onDisk.size(), static_cast<std::size_t>(kRecords));
    EXPECT_TRUE(onDisk.contains("20/01/01  7H  Rendez-vous 0 chez le notaire"));
    EXPECT_FALSE(onDisk.contains("20/01/01  7H  Rendez-vous 0"));
    std::size_t items = 0;
    for (const auto& entry : std::filesystem::directory_iterator(place.items())) {
        if (entry.path().extension() == ".ics") ++items;
    }
    EXPECT_EQ(items, static_cast<std::size_t>(kRecords));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
