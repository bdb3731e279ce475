// What one step between the records and the sync folder costs this process,
// in CPU time, at a given number of records: the first one (every item
// written), one after a change of one record, one with nothing to do, and the
// first after a restart (every item read again). Prints one line per step.
//
//   sync_cost [records] [folder]     (100000, a temporary folder)

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Agenda.h"
#include "core/AtomicFile.h"
#include "core/Calendar.h"
#include "interchange/LocalZone.h"
#include "remote/FolderSync.h"

namespace {

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double WallMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One record an hour from 7H to 22H, day after day from 2020 on.
std::string Records(long count) {
    std::string text;
    const TDateTime first = BuildDate(2020, 1, 1);
    for (long i = 0; i < count; ++i) {
        const TDateTime day = first + static_cast<double>(i / 16);
        char line[96];
        std::snprintf(line, sizeof line, "%s %2ldH  Rendez-vous n\xB0%ld avec le client\r\n",
                      DayKey(day).c_str(), 7 + i % 16, i);
        text += line;
    }
    return text;
}

template <typename Step>
void Measure(const char* what, Step step) {
    const double cpu = CpuMs();
    const double wall = WallMs();
    const FolderSyncResult result = step();
    std::printf("%-34s cpu %9.1f ms  wall %9.1f ms  sent %zu  received %zu\n", what, CpuMs() - cpu,
                WallMs() - wall, result.sent, result.received);
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 100000;
    namespace fs = std::filesystem;
    const fs::path base =
        argc > 2 ? fs::path(argv[2])
                 : fs::temp_directory_path() / ("calepin-sync-cost-" + std::to_string(count));
    fs::remove_all(base);
    fs::create_directories(base / "vdir");
    const fs::path file = base / "calepin.dat";
    ReplaceFileContents(file, Records(count));
    const LocalZone zone("Europe/Paris");
    Agenda agenda(file);
    agenda.open();
    agenda.load();
    const std::int64_t now = 1797325200;
    std::printf("%ld records\n", count);
    {
        FolderSync sync(base / "vdir", base / "index", zone);
        Measure("first step (every item written)", [&] { return sync.step(agenda, 2026, now); });
        Measure("next step (nothing new, read)", [&] { return sync.step(agenda, 2026, now); });
        Measure("step with nothing to do", [&] { return sync.step(agenda, 2026, now); });
        const DayEdit taken = agenda.takeDay(BuildDate(2020, 1, 1));
        std::vector<std::string> records = taken.records;
        records.front() += " (déplacé)";
        agenda.putDayBack(taken, records);
        Measure("step after one record changed", [&] { return sync.step(agenda, 2026, now); });
        Measure("step with nothing to do", [&] { return sync.step(agenda, 2026, now); });
    }
    FolderSync restarted(base / "vdir", base / "index", zone);
    Measure("first step after a restart", [&] { return restarted.step(agenda, 2026, now); });
    Measure("step with nothing to do", [&] { return restarted.step(agenda, 2026, now); });
    FolderSync again(base / "vdir", base / "index", zone);
    Measure("first step after another restart", [&] { return again.step(agenda, 2026, now); });
    fs::remove_all(base);
    return 0;
}
