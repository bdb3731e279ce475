// iCalendar export and import of a generated agenda of 100 000 records
// (bench/core/make_data.sh writes it), in the Europe/Paris zone; the same with
// 200 series of every kind beside them.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "bench/support/BenchAgenda.h"
#include "core/AgendaStore.h"
#include "interchange/IcsExport.h"
#include "interchange/IcsImport.h"

namespace fs = std::filesystem;

namespace {

const LocalZone& Zone() {
    static const LocalZone zone("Europe/Paris");
    return zone;
}

// The generator's "today".
TDateTime Today() { return BuildDate(2026, 12, 15); }

const AgendaList& Agenda(std::int64_t lines) {
    static std::map<std::int64_t, AgendaList> cache;
    auto found = cache.find(lines);
    if (found != cache.end()) return found->second;
    const char* folder = std::getenv("CALEPIN_BENCH_DATA");
    const fs::path file =
        fs::path(folder ? folder : "/tmp/calepin-bench") / std::to_string(lines) / "agenda.dat";
    AgendaList list("fr");
    if (!LoadAgendaFile(list, file)) {
        std::fprintf(stderr, "missing %s: run bench/core/make_data.sh\n", file.c_str());
        std::exit(1);
    }
    return cache.emplace(lines, std::move(list)).first->second;
}

const IcsDocument& Export(std::int64_t lines) {
    static std::map<std::int64_t, IcsDocument> cache;
    auto found = cache.find(lines);
    if (found != cache.end()) return found->second;
    return cache.emplace(lines, AgendaToIcs(Agenda(lines), {&Zone(), Today() + 0.5})).first->second;
}

const std::vector<Series>& HeavyUser() {
    static const std::vector<Series> all = HeavyUserSeries("S\xe9rie");
    return all;
}

// The agenda as an .ics file, written atomically.
void BM_ExportFile(benchmark::State& state) {
    const AgendaList& lines = Agenda(state.range(0));
    const fs::path file = fs::temp_directory_path() / "calepin-bench-export.ics";
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExportAgenda(lines, file, {&Zone(), Today() + 0.5}));
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
    fs::remove(file);
}

// That file planned into an empty agenda: every event added.
void BM_ImportIntoEmpty(benchmark::State& state) {
    const IcsDocument& document = Export(state.range(0));
    const AgendaList empty("fr");
    for (auto _ : state) {
        const ImportPlan plan = PlanImport(document.text, "calepin.ics", empty, {&Zone(), Today()});
        if (plan.added.size() != document.exported) state.SkipWithError("records lost");
    }
}

// Into the agenda it came from: every event found already there.
void BM_ImportIntoSame(benchmark::State& state) {
    const IcsDocument& document = Export(state.range(0));
    const AgendaList& agenda = Agenda(state.range(0));
    for (auto _ : state) {
        const ImportPlan plan =
            PlanImport(document.text, "calepin.ics", agenda, {&Zone(), Today()});
        if (!plan.added.empty()) state.SkipWithError("duplicates added");
    }
}

// The same with the series: each one event, the records at their
// occurrences their overrides.
void BM_ExportFileWithSeries(benchmark::State& state) {
    const AgendaList& lines = Agenda(state.range(0));
    const fs::path file = fs::temp_directory_path() / "calepin-bench-export-series.ics";
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExportAgenda(lines, file, {&Zone(), Today() + 0.5}, HeavyUser()));
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
    fs::remove(file);
}

// That file into the agenda it came from: no record, no series added.
void BM_ImportWithSeriesIntoSame(benchmark::State& state) {
    const AgendaList& agenda = Agenda(state.range(0));
    const IcsDocument document = AgendaToIcs(agenda, {&Zone(), Today() + 0.5}, HeavyUser());
    for (auto _ : state) {
        const ImportPlan plan = PlanImport(document.text, "calepin.ics", agenda,
                                           {&Zone(), Today(), true, &HeavyUser()});
        if (!plan.added.empty() || !plan.series.empty()) state.SkipWithError("duplicates added");
    }
}

BENCHMARK(BM_ExportFile)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportIntoEmpty)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportIntoSame)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFileWithSeries)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWithSeriesIntoSame)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
