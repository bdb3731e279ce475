// Loading, day queries and the alarm tick on generated agenda files of
// 10 000, 100 000 and 1 000 000 lines. Data: bench/core/make_data.sh.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "HeapCounter.h"
#include "core/AgendaFile.h"
#include "core/AgendaStore.h"
#include "core/Alarm.h"
#include "core/AtomicFile.h"
#include "tests/support/FixedClock.h"

namespace fs = std::filesystem;

namespace {

// The generator's "today": its 12 records are all acknowledged.
constexpr int kYear = 2026, kMonth = 12, kDay = 15;

fs::path DataFolder() {
    const char* folder = std::getenv("CALEPIN_BENCH_DATA");
    return folder ? folder : "/tmp/calepin-bench";
}

struct DataFiles {
    fs::path listOrder;
    fs::path shuffled;
    std::size_t lines = 0;
    std::size_t bytes = 0;
};

// The generator's order approximates ours; save once through the list so
// that "list order" is exactly the order the program writes.
const DataFiles& FilesFor(std::int64_t lines) {
    static std::map<std::int64_t, DataFiles> cache;
    auto found = cache.find(lines);
    if (found != cache.end()) return found->second;
    const fs::path folder = DataFolder() / std::to_string(lines);
    DataFiles files{folder / "list.dat", folder / "shuffled.dat"};
    if (!fs::exists(files.listOrder) || !fs::exists(files.shuffled)) {
        AgendaList list("fr");
        if (!LoadAgendaFile(list, folder / "agenda.dat")) {
            std::fprintf(stderr, "missing %s: run bench/core/make_data.sh\n",
                         (folder / "agenda.dat").c_str());
            std::exit(1);
        }
        SaveAgendaFile(list, files.listOrder);
        std::vector<std::string> shuffled(list.begin(), list.end());
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1));
        std::string text;
        for (const std::string& line : shuffled) text += line + "\r\n";
        ReplaceFileContents(files.shuffled, text);
    }
    AgendaList list("fr");
    LoadAgendaFile(list, files.listOrder);
    files.lines = list.size();
    files.bytes = fs::file_size(files.listOrder);
    return cache.emplace(lines, files).first->second;
}

// Items per second, and its inverse: seconds per line (printed as e.g. "208n").
void PerLine(benchmark::State& state, std::size_t lines) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
    state.counters["time_per_line"] = benchmark::Counter(
        static_cast<double>(lines),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Reading the file and cutting it into lines: what any load must do.
void BM_Floor(benchmark::State& state) {
    const DataFiles& files = FilesFor(state.range(0));
    for (auto _ : state) {
        std::vector<std::string> lines = SplitAgendaText(ReadWholeFile(files.listOrder));
        benchmark::DoNotOptimize(lines.data());
        state.PauseTiming();  // as for the loads: freeing is not timed
        lines = {};
        state.ResumeTiming();
    }
    PerLine(state, files.lines);
}

void Load(benchmark::State& state, const fs::path& file, std::size_t lineCount,
          std::size_t fileBytes) {
    double retained = 0, peak = 0;
    for (auto _ : state) {
        const std::size_t before = heap::Current();
        heap::ResetPeak();
        AgendaList list("fr");
        LoadAgendaFile(list, file);
        retained = static_cast<double>(heap::Current() - before);
        peak = static_cast<double>(heap::Peak() - before);
        state.PauseTiming();  // freeing the list is no part of loading
        list.clear();
        state.ResumeTiming();
    }
    PerLine(state, lineCount);
    state.counters["list_per_file_size"] = retained / static_cast<double>(fileBytes);
    state.counters["peak_per_file_size"] = peak / static_cast<double>(fileBytes);
}

void BM_LoadListOrder(benchmark::State& state) {
    const DataFiles& files = FilesFor(state.range(0));
    Load(state, files.listOrder, files.lines, files.bytes);
}

void BM_LoadShuffled(benchmark::State& state) {
    const DataFiles& files = FilesFor(state.range(0));
    Load(state, files.shuffled, files.lines, files.bytes);
}

const AgendaList& LoadedList(std::int64_t lines) {
    static std::map<std::int64_t, std::unique_ptr<AgendaList>> cache;
    auto& list = cache[lines];
    if (!list) {
        list = std::make_unique<AgendaList>("fr");
        LoadAgendaFile(*list, FilesFor(lines).listOrder);
    }
    return *list;
}

// A repaint of one year: DayHasRecords for each of its days.
void BM_YearMarks(benchmark::State& state) {
    const AgendaList& list = LoadedList(state.range(0));
    const TDateTime first = BuildDate(kYear, 1, 1);
    int marked = 0;
    for (auto _ : state) {
        marked = 0;
        for (int d = 0; d < 365; ++d) marked += DayHasRecords(list, first + d);
        benchmark::DoNotOptimize(marked);
    }
    state.counters["days_marked"] = marked;
}

// One hint: the records of a day with records.
void BM_DayHint(benchmark::State& state) {
    const AgendaList& list = LoadedList(state.range(0));
    const TDateTime day = BuildDate(kYear, kMonth, kDay);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = DayRecordsText(list, day);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["hint_chars"] = static_cast<double>(size);
}

// One tick's work: the pending scan and the due-alarm walk.
void BM_Tick(benchmark::State& state) {
    const AgendaList& list = LoadedList(state.range(0));
    FixedClock clock;
    clock.set(kYear, kMonth, kDay, 10, 0, 0);
    SetCurrentClock(&clock);
    for (auto _ : state) benchmark::DoNotOptimize(CheckAlarms(&list));
    SetCurrentClock(nullptr);
}

#define SIZES Arg(10000)->Arg(100000)->Arg(1000000)
BENCHMARK(BM_Floor)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadListOrder)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadShuffled)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearMarks)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayHint)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tick)->SIZES->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Keep freed heap memory mapped between iterations, so that every
    // iteration pays the same (no page faults after the first one).
    if (!std::getenv("CALEPIN_BENCH_TRIM")) mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
