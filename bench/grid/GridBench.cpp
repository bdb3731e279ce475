// Time to paint the twelve month grids of a year, offscreen, with a list of
// generated records against an empty list; and one hover hint over a busy day.
//
//   grid_bench [agenda.dat] [benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/WindowBench.h"
#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/AgendaStore.h"
#include "grid/LayoutFont.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"

namespace {

constexpr int kYear = 2026;
AgendaList* gRecords = nullptr;
AgendaList* gEmpty = nullptr;

// The main window's year view of kYear, shown.
struct Year {
    QWidget window;
    YearView* months = nullptr;

    explicit Year(const AgendaList* lines) {
        window.setFont(LayoutFont());
        months = new YearView(kYear, &window);
        months->setRecordSource([lines] { return lines; });
        window.resize(months->size());
        window.show();
        QApplication::processEvents();
    }
};

void PaintYear(benchmark::State& state) {
    const AgendaList* lines = state.range(0) ? gRecords : gEmpty;
    Year year(lines);
    QImage image(180, 120, QImage::Format_RGB32);
    for (auto _ : state) {
        for (TCalendrier* grid : year.months->grids()) {
            grid->render(&image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["records"] = static_cast<double>(lines->size());
}
BENCHMARK(PaintYear)->Arg(0)->Arg(1)->ArgName("loaded")->Unit(benchmark::kMillisecond);

void HoverBusyDay(benchmark::State& state) {
    Year year(gRecords);
    TCalendrier* june = year.months->grid(6);
    const GridCell cell = CellOfDay(15, june->FirstDayShift());
    const QPoint pos = june->cellRect(cell.col, cell.row).center();
    for (auto _ : state) {
        june->UpdateDayHint(june, Qt::NoModifier, pos.x(), pos.y());
        benchmark::DoNotOptimize(june->hint().size());
    }
    state.counters["hint_chars"] = static_cast<double>(june->hint().size());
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
