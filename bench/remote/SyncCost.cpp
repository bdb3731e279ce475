// What one step between the records and the sync folder costs this process,
// in CPU time, at a given number of records: the first one (every item
// written), one after a change of one record, one with nothing to do, and the
// first after a restart (every item read again). Prints one line per step:
// the whole step, and the part of it that runs on the window's thread (the
// snapshot and the record changes; the rest runs on a worker).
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

// The step's phases in turn, as the sync runs them, each one timed.
FolderSyncResult PhasedStep(FolderSync& sync, Agenda& agenda, double& windowMs) {
    double wall = WallMs();
    const std::optional<FolderSyncSnapshot> taken = sync.snapshot(agenda, 2026, 1797325200, true);
    windowMs = WallMs() - wall;
    if (!taken) return {};
    const std::optional<ReconcilePlan> plan = sync.plan(*taken);
    wall = WallMs();
    const bool applied = sync.applyRecords(agenda, *taken, *plan);
    windowMs += WallMs() - wall;
    return applied ? sync.carryOut(*taken, *plan) : FolderSyncResult{};
}

void Measure(const char* what, FolderSync& sync, Agenda& agenda) {
    const double cpu = CpuMs();
    const double wall = WallMs();
    double window = 0;
    const FolderSyncResult result = PhasedStep(sync, agenda, window);
    std::printf(
        "%-34s cpu %9.1f ms  wall %9.1f ms  window's thread %7.1f ms  sent %zu  received %zu\n",
        what, CpuMs() - cpu, WallMs() - wall, window, result.sent, result.received);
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
    std::printf("%ld records\n", count);
    {
        FolderSync sync(base / "vdir", base / "index", zone);
        Measure("first step (every item written)", sync, agenda);
        Measure("next step (nothing new, read)", sync, agenda);
        Measure("step with nothing to do", sync, agenda);
        const DayEdit taken = agenda.takeDay(BuildDate(2020, 1, 1));
        std::vector<std::string> records = taken.records;
        records.front() += " (déplacé)";
        agenda.putDayBack(taken, records);
        Measure("step after one record changed", sync, agenda);
        Measure("step with nothing to do", sync, agenda);
    }
    FolderSync restarted(base / "vdir", base / "index", zone);
    Measure("first step after a restart", restarted, agenda);
    Measure("step with nothing to do", restarted, agenda);
    FolderSync again(base / "vdir", base / "index", zone);
    Measure("first step after another restart", again, agenda);
    fs::remove_all(base);
    return 0;
}
