// Loads an agenda file, edits one day and saves it, as the day editor does,
// then adds a series to the side file beside it. The exit status tells what
// happened, since fault injection may also break the output: 0 saved, 1 a
// save reported a failure, 2 the load failed.
//
//   save_driver expect FILE ROUND   the bytes a save of ROUND would write
//   save_driver expect-series FILE ROUND  the side file's bytes after it
//   save_driver save FILE ROUND [WHO]  load, edit, save (WHO names the copy)
//   save_driver resave FILE         load, open a day and save it unchanged
//   save_driver clean FILE          what the next start does to leftovers
//   save_driver roundtrip FILE OUT  load FILE, save the list to OUT
//   save_driver follow FILE MS     a running copy: loads, then follows the
//                                   file every MS milliseconds, as the tick
//                                   does, until it is killed
//   save_driver race FILE ROUNDS same|different
//                                   two processes saving at the same moment;
//                                   prints the records lost
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/Agenda.h"
#include "core/AgendaError.h"
#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/AgendaStore.h"
#include "core/AtomicFile.h"
#include "core/FileSystem.h"
#include "core/SeriesFile.h"

namespace {

TDateTime DayOfRound(int round) { return BuildDate(2003, 1 + round % 12, 1 + round % 28); }

std::string LineOfRound(TDateTime day, int round, const char* who) {
    char text[96];
    std::snprintf(text, sizeof text, " %2dH  %s tour %d ", 7 + round % 18, who, round);
    return DayKey(day) + text + std::string(static_cast<std::size_t>(round % 7) * 40, 'x');
}

Series SeriesOfRound(int round) {
    return {DayKey(DayOfRound(round)),
            "12H",
            "FREQ=WEEKLY",
            round % 3 == 0,
            {},
            "s\xE9rie tour " + std::to_string(round)};
}

// The side file as a save of ROUND's series leaves it.
int ExpectSeries(const char* file, int round) {
    std::optional<std::string> bytes;
    try {
        bytes = ReadFileIfPresent(SeriesFile(file));
    } catch (const AgendaError&) {
        return 2;
    }
    SeriesText text = ReadSeriesText(bytes.value_or(""));
    text.series.push_back(SeriesOfRound(round));
    const std::string written = JoinSeriesText(text.series, text.unreadable);
    return std::fwrite(written.data(), 1, written.size(), stdout) == written.size() ? 0 : 1;
}

// The day editor's round trip: the day's lines out, all back plus one.
void EditDay(Agenda& agenda, TDateTime day, const std::string& added) {
    const DayEdit taken = agenda.takeDay(day);
    std::vector<std::string> back = taken.records;
    if (!added.empty()) back.push_back(added);
    agenda.putDayBack(taken, back);
}

// Whether the load got through; a missing file loads as empty.
bool Loaded(Agenda& agenda) {
    agenda.open();
    try {
        agenda.load();
        return true;
    } catch (const AgendaError&) {
        return false;
    }
}

int Save(const char* file, int round, bool dryRun, const char* who = "essai") {
    TDateTime day = DayOfRound(round < 0 ? 0 : round);
    std::string added = round < 0 ? std::string() : LineOfRound(day, round, who);
    if (dryRun) {  // taking the day's lines and putting them back changes nothing
        AgendaList lines;
        AgendaStore store(file);
        try {
            store.load(lines);
        } catch (const AgendaError&) {
            return 2;
        }
        AddAgendaLine(lines, added);
        std::string text = store.fileText(lines);
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
    }
    Agenda agenda(file);
    if (!Loaded(agenda)) return 2;
    if (agenda.seriesReadError()) return 2;
    bool failed = false;
    try {
        EditDay(agenda, day, added);
    } catch (const AgendaError&) {
        failed = true;
    }
    if (round >= 0) {
        try {
            agenda.addSeries(SeriesOfRound(round));
        } catch (const AgendaError&) {
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

// Two copies, each loaded once, meeting at a barrier before every save.
int Race(const char* file, int rounds, bool sameDay) {
    auto* barrier = static_cast<pthread_barrier_t*>(mmap(nullptr, sizeof(pthread_barrier_t),
                                                         PROT_READ | PROT_WRITE,
                                                         MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    pthread_barrierattr_t shared;
    pthread_barrierattr_init(&shared);
    pthread_barrierattr_setpshared(&shared, PTHREAD_PROCESS_SHARED);
    pthread_barrier_init(barrier, &shared, 2);
    const char* names[2] = {"copieA", "copieB"};
    pid_t children[2];
    for (int who = 0; who < 2; ++who) {
        children[who] = fork();
        if (children[who] != 0) continue;
        Agenda agenda(file);
        agenda.open();
        agenda.load();
        int failures = 0;
        for (int round = 0; round < rounds; ++round) {
            TDateTime day = DayOfRound(sameDay ? round : 2 * round + who);
            pthread_barrier_wait(barrier);
            try {
                EditDay(agenda, day, LineOfRound(day, round, names[who]));
            } catch (const AgendaError& error) {
                std::fprintf(stderr, "%s: %s\n", names[who], error.what());
                ++failures;
            }
        }
        _exit(failures == 0 ? 0 : 1);
    }
    int status = 0, failed = 0;
    for (pid_t child : children) {
        waitpid(child, &status, 0);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    AgendaList result;
    LoadAgendaFile(result, file);
    int lost = 0;
    for (int who = 0; who < 2; ++who) {
        for (int round = 0; round < rounds; ++round) {
            TDateTime day = DayOfRound(sameDay ? round : 2 * round + who);
            std::string line = LineOfRound(day, round, names[who]);
            bool found = false;
            for (const std::string& present : result.linesOfDay(DayKey(day)))
                found = found || present == line;
            lost += !found;
        }
    }
    std::printf("%s day: %d rounds, records written %d, records lost %d, copies failing %d\n",
                sameDay ? "same" : "different", rounds, 2 * rounds, lost, failed);
    return lost == 0 && failed == 0 ? 0 : 1;
}

int Follow(const char* file, int milliseconds) {
    Agenda agenda(file);
    if (!Loaded(agenda)) return 2;
    for (;;) {
        ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
        agenda.followFile();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && !std::strcmp(argv[1], "expect"))
        return Save(argv[2], std::atoi(argv[3]), true);
    if (argc >= 4 && !std::strcmp(argv[1], "expect-series"))
        return ExpectSeries(argv[2], std::atoi(argv[3]));
    if (argc >= 4 && !std::strcmp(argv[1], "save"))
        return Save(argv[2], std::atoi(argv[3]), false, argc >= 5 ? argv[4] : "essai");
    if (argc >= 3 && !std::strcmp(argv[1], "resave")) return Save(argv[2], -1, false);
    if (argc >= 3 && !std::strcmp(argv[1], "clean")) {
        AgendaStore(argv[2]).removeStaleTemporaries();
        RemoveStaleTemporaries(SeriesFile(argv[2]));
        return 0;
    }
    if (argc >= 4 && !std::strcmp(argv[1], "roundtrip")) {
        AgendaList lines;
        LoadAgendaFile(lines, argv[2]);
        SaveAgendaFile(lines, argv[3]);
        std::printf("%zu lines\n", lines.size());
        return 0;
    }
    if (argc >= 4 && !std::strcmp(argv[1], "follow")) return Follow(argv[2], std::atoi(argv[3]));
    if (argc >= 5 && !std::strcmp(argv[1], "race"))
        return Race(argv[2], std::atoi(argv[3]), !std::strcmp(argv[4], "same"));
    std::fprintf(stderr, "usage: see the head of save_driver.cpp\n");
    return 64;
}
