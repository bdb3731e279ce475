// Time to paint the twelve month grids of a year, offscreen, with a list of
// generated records against an empty list; and one hover hint over a busy day.
//
//   grid_bench [agenda.dat] [benchmark flags]
// Without a file, 100 000 records are generated with gen_data.py around
// 15 June 2026, the "today" the grids are painted for.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/AgendaStore.h"
#include "grid/LayoutFont.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"
#include "tests/support/FixedClock.h"

namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2026;
FixedClock gClock;
AgendaList* gRecords = nullptr;
AgendaList* gEmpty = nullptr;

fs::path GenerateRecords(int count) {
    const fs::path dir = fs::temp_directory_path() / "calepin-grid-bench";
    const fs::path file = dir / "agenda.dat";
    if (fs::exists(file) && fs::exists(dir / ("n" + std::to_string(count)))) return file;
    fs::create_directories(dir);
    const std::string command = "python3 '" + std::string(CALEPIN_GEN_DATA) + "' " +
                                std::to_string(count) + " '" + dir.string() +
                                "' --today 2026-06-15 > /dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("gen_data.py failed");
    std::FILE* marker = std::fopen((dir / ("n" + std::to_string(count))).c_str(), "w");
    if (marker) std::fclose(marker);
    return file;
}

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
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QApplication app(argc, argv);
    MapLayoutFont();
    benchmark::Initialize(&argc, argv);
    const fs::path file = argc > 1 ? fs::path(argv[1]) : GenerateRecords(100000);

    gClock.set(kYear, 6, 15, 10);
    SetCurrentClock(&gClock);
    AgendaList records("fr");
    AgendaList empty("fr");
    LoadAgendaFile(records, file);
    gRecords = &records;
    gEmpty = &empty;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetCurrentClock(nullptr);
    return 0;
}
