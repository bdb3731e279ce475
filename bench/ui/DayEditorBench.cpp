// The day editor opened on a busy day of a heavy agenda (100 000 records)
// and closed with one record changed, without its window shown: the day
// taken, the rows filled (records, then the series' occurrences and the
// series a record stands in for), the rows written back and the day saved.
// Once without a side file, once with 200 series.
//
//   day_editor_bench [agenda.dat] [benchmark flags]
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/BenchAgenda.h"
#include "bench/support/WindowBench.h"
#include "core/Agenda.h"
#include "ui/DayEditorRecords.h"
#include "ui/DaySeries.h"
#include "ui/TFormJour.h"

namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2026;
std::array<Agenda*, 2> gAgendas{};  // without series, with 200

void OpenAndCloseDay(benchmark::State& state) {
    Agenda& agenda = *gAgendas[static_cast<std::size_t>(state.range(0))];
    const TDateTime day = BuildDate(kYear, 6, 15);
    int round = 0;
    std::size_t occurrences = 0;
    for (auto _ : state) {
        TFormJour editor;
        const DayEdit taken = agenda.takeDay(day);
        const std::vector<std::string> added = FillDayEditor(editor, day, taken.records);
        DaySeries series(editor, day, taken.occurrences, agenda.occurrencesOn(day), taken.records);
        series.fill();
        occurrences = taken.occurrences.size();
        // A record changed in a row no series shows: no question to answer.
        int row = TFormJour::kHourRows;
        while (row > 1 && editor.rowRepeats(row)) --row;
        editor.setCell(TFormJour::kActionCol, row, QStringLiteral("essai %1").arg(round++ % 2));
        DaySeries::WriteBack back = series.writeBack(&editor);
        std::vector<std::string> lines = WriteDayEditorBack(
            editor, day, added, [&series](int row) { return series.ownsRow(row); });
        lines.insert(lines.end(), back.lines.begin(), back.lines.end());
        ApplySeriesChanges(agenda, back.changes, lines, &editor);
        agenda.putDayBack(taken, lines);
    }
    state.counters["occurrences"] = static_cast<double>(occurrences);
}
BENCHMARK(OpenAndCloseDay)->Arg(0)->Arg(1)->ArgName("series")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const WindowBench bench(argc, argv);
    const fs::path work = fs::temp_directory_path() / "calepin-editor-series-bench";
    std::array<std::unique_ptr<Agenda>, 2> agendas = {
        AgendaCopy(work / "without", bench.records()),
        AgendaCopy(work / "with", bench.records(), HeavyUserSeries("R\xe9union")),
    };
    for (std::size_t i = 0; i < agendas.size(); ++i) gAgendas[i] = agendas[i].get();
    std::fprintf(stderr, "%zu records, %zu series\n", gAgendas[1]->AgendaLines()->size(),
                 gAgendas[1]->series().size());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
