// What 200 series add to the work of a heavy agenda (100 000 records): the
// year's marks (the twelve grids painted), one tick, one day's hint, one day
// saved; each against the same agenda without a side file. The days of the
// series are worked out once, when they are read or change: that is its own
// line (SeriesYearWorkedOut), not part of a paint. A third agenda holds the
// year's occurrences written out as ordinary records: the same items shown
// without series.
//
//   series_marks_bench [agenda.dat] [benchmark flags]
#include <benchmark/benchmark.h>

#include <QImage>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/BenchAgenda.h"
#include "bench/support/ShownYear.h"
#include "bench/support/WindowBench.h"
#include "core/Agenda.h"
#include "interchange/RuleSeriesCalendar.h"

namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2026;
// Index 0 without series, 1 with 200, 2 with their days of kYear as records.
std::array<Agenda*, 3> gAgendas{};

// The year view over an agenda, its series' occurrences among the records.
ShownYear YearOf(Agenda& agenda) {
    return ShownYear([&agenda] { return agenda.AgendaLines(); }, &agenda);
}

void PaintYear(benchmark::State& state) {
    const ShownYear year = YearOf(*gAgendas[static_cast<std::size_t>(state.range(0))]);
    QImage image(180, 120, QImage::Format_RGB32);
    for (auto _ : state) {
        year.paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(PaintYear)->Arg(0)->Arg(1)->Arg(2)->ArgName("series")->Unit(benchmark::kMillisecond);

void HoverBusyDay(benchmark::State& state) {
    ShownYear year = YearOf(*gAgendas[static_cast<std::size_t>(state.range(0))]);
    TimeBusyDayHint(state, year);
}
BENCHMARK(HoverBusyDay)->Arg(0)->Arg(1)->Arg(2)->ArgName("series")->Unit(benchmark::kMicrosecond);

void HoverFromDayToDay(benchmark::State& state) {
    ShownYear year = YearOf(*gAgendas[static_cast<std::size_t>(state.range(0))]);
    TimeHintFromDayToDay(state, year);
}
BENCHMARK(HoverFromDayToDay)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("series")
    ->Unit(benchmark::kMicrosecond);

void Tick(benchmark::State& state) {
    Agenda& agenda = *gAgendas[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(agenda.checkAlarms());
}
BENCHMARK(Tick)->Arg(0)->Arg(1)->Arg(2)->ArgName("series")->Unit(benchmark::kMicrosecond);

// The day editor's save of today, one record changed each time.
void SaveDay(benchmark::State& state) {
    Agenda& agenda = *gAgendas[static_cast<std::size_t>(state.range(0))];
    const TDateTime day = BuildDate(kYear, 6, 15);
    int round = 0;
    for (auto _ : state) {
        const DayEdit taken = agenda.takeDay(day);
        std::vector<std::string> back = taken.records;
        back.push_back(DayKey(day) + " 23H  essai " + std::to_string(round++ % 2));
        if (back.size() > 1 && round > 1) back.erase(back.end() - 2);
        agenda.putDayBack(taken, back);
    }
}
BENCHMARK(SaveDay)->Arg(0)->Arg(1)->Arg(2)->ArgName("series")->Unit(benchmark::kMillisecond);

// What a change of the series or of the year shown costs once: the walks
// made and the year's days worked out.
void SeriesYearWorkedOut(benchmark::State& state) {
    Agenda& agenda = *gAgendas[1];
    for (auto _ : state) {
        agenda.setSeriesCalendar(std::make_shared<RuleSeriesCalendar>());
        benchmark::DoNotOptimize(agenda.hasOccurrences(BuildDate(kYear, 6, 15)));
    }
}
BENCHMARK(SeriesYearWorkedOut)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const WindowBench bench(argc, argv);
    const fs::path work = fs::temp_directory_path() / "calepin-series-bench";
    std::array<std::unique_ptr<Agenda>, 3> agendas;
    agendas[0] = AgendaCopy(work / "without", bench.records());
    agendas[1] = AgendaCopy(work / "with", bench.records(), HeavyUserSeries("R\xe9union"));
    std::vector<std::string> written;
    for (TDateTime day = BuildDate(kYear, 1, 1); day <= BuildDate(kYear, 12, 31); ++day)
        for (Occurrence& occurrence : agendas[1]->occurrencesOn(day))
            written.push_back(std::move(occurrence.line));
    agendas[2] = AgendaCopy(work / "written", bench.records());
    agendas[2]->addRecords(written);
    // Read back from its file, as the other two were.
    agendas[2].reset();
    agendas[2] = OpenAgenda(work / "written" / "calepin.dat");
    for (std::size_t i = 0; i < agendas.size(); ++i) gAgendas[i] = agendas[i].get();
    std::fprintf(stderr, "%zu records, %zu series; %zu records with their days written out\n",
                 gAgendas[1]->AgendaLines()->size(), gAgendas[1]->series().size(),
                 gAgendas[2]->AgendaLines()->size());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
