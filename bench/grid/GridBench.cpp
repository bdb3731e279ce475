// Time to paint the twelve month grids of a year, offscreen, with a list of
// generated records against an empty list; and one hover hint over a busy day.
//
//   grid_bench [agenda.dat] [benchmark flags]
#include <benchmark/benchmark.h>

#include <QImage>

#include "bench/support/ShownYear.h"
#include "bench/support/WindowBench.h"
#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/AgendaStore.h"

namespace {

AgendaList* gRecords = nullptr;
AgendaList* gEmpty = nullptr;

void PaintYear(benchmark::State& state) {
    const AgendaList* lines = state.range(0) ? gRecords : gEmpty;
    const ShownYear year([lines] { return lines; });
    QImage image(180, 120, QImage::Format_RGB32);
    for (auto _ : state) {
        year.paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["records"] = static_cast<double>(lines->size());
}
BENCHMARK(PaintYear)->Arg(0)->Arg(1)->ArgName("loaded")->Unit(benchmark::kMillisecond);

void HoverBusyDay(benchmark::State& state) {
    const AgendaList* lines = gRecords;
    ShownYear year([lines] { return lines; });
    TimeBusyDayHint(state, year);
}
BENCHMARK(HoverBusyDay)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const WindowBench bench(argc, argv);
    AgendaList records("fr");
    AgendaList empty("fr");
    LoadAgendaFile(records, bench.records());
    gRecords = &records;
    gEmpty = &empty;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
