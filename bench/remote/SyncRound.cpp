// A whole sync with a server, as the program runs it: the first upload of a
// data file's records, then a cycle with nothing to do. Prints the wall time,
// this process's CPU time and its children's (vdirsyncer, the password
// command) for each. first_upload.sh starts the server around it.
//
//   sync_round URL LOGIN PASSWORD-COMMAND CALENDAR [records]

#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <cstdio>
#include <filesystem>

#include "core/Agenda.h"
#include "core/AtomicFile.h"
#include "core/Calendar.h"
#include "interchange/LocalZone.h"
#include "remote/CalDavAccount.h"
#include "remote/CalDavSync.h"

namespace {

double Ms(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

struct Cpu {
    double own = 0, children = 0;
};

Cpu CpuNow() {
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return {Ms(self.ru_utime) + Ms(self.ru_stime), Ms(children.ru_utime) + Ms(children.ru_stime)};
}

bool Cycle(CalDavSync& sync, const char* what, bool first) {
    QSignalSpy done(&sync, &CalDavSync::cycleFinished);
    const Cpu before = CpuNow();
    QElapsedTimer wall;
    wall.start();
    if (first) {
        sync.start();
    } else {
        sync.requestSync();
    }
    if (!done.wait(30 * 60 * 1000)) return false;
    const Cpu after = CpuNow();
    std::printf("%-28s wall %8lld ms  calepin cpu %8.1f ms  vdirsyncer cpu %8.1f ms  %s\n", what,
                static_cast<long long>(wall.elapsed()), after.own - before.own,
                after.children - before.children, qPrintable(sync.state()));
    return done.first().first().toBool();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "sync_round URL LOGIN PASSWORD-COMMAND CALENDAR [records]\n");
        return 2;
    }
    const long count = argc > 5 ? std::atol(argv[5]) : 1000;
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / "calepin-sync-round";
    fs::remove_all(base);
    fs::create_directories(base);
    std::string records;
    for (long i = 0; i < count; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%s %2ldH  Rendez-vous %ld\r\n",
                      DayKey(BuildDate(2026, 1, 1) + static_cast<double>(i / 16)).c_str(),
                      7 + i % 16, i);
        records += line;
    }
    const fs::path file = base / "calepin.dat";
    ReplaceFileContents(file, records);
    Agenda agenda(file);
    agenda.open();
    agenda.load();
    const CalDavPlace place(file, base / "data-home");
    SaveAccount({argv[1], argv[2], argv[4]}, place, {});
    CalDavSync sync(agenda, place, LocalZone::OfMachine());
    sync.setPasswordCommand({argv[3]});
    std::printf("%ld records\n", count);
    const bool ok = Cycle(sync, "first upload", true) && Cycle(sync, "nothing to do", false);
    fs::remove_all(base);
    return ok ? 0 : 1;
}
