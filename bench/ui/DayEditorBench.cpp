// The day editor opened on a busy day of a heavy agenda (100 000 records)
// and closed with one record changed, without its window shown: the day
// taken, the rows filled (records, then the series' occurrences and the
// series a record stands in for), the rows written back and the day saved.
// Once without a side file, once with 200 series.
//
//   day_editor_bench [agenda.dat] [benchmark flags]
// Without a file, 100 000 records are generated with gen_data.py around
// 15 June 2026, the "today" of the run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLocale>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/Agenda.h"
#include "core/AtomicFile.h"
#include "grid/LayoutFont.h"
#include "interchange/RuleSeriesCalendar.h"
#include "tests/support/FixedClock.h"
#include "ui/DayEditorRecords.h"
#include "ui/DaySeries.h"
#include "ui/TFormJour.h"

namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2026;
FixedClock gClock;
std::array<Agenda*, 2> gAgendas{};  // without series, with 200

fs::path GenerateRecords(int count) {
    const fs::path dir = fs::temp_directory_path() / "calepin-editor-bench";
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

// 200 series of every kind the editor makes, at every hour of its rows.
std::string HeavyUserSeries() {
    static constexpr std::array<const char*, 10> kRules = {
        "FREQ=DAILY",
        "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
        "FREQ=WEEKLY;BYDAY=MO",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH",
        "FREQ=MONTHLY;BYMONTHDAY=31",
        "FREQ=MONTHLY;BYDAY=3MO",
        "FREQ=MONTHLY;BYMONTHDAY=-1",
        "FREQ=YEARLY",
        "FREQ=WEEKLY;BYDAY=FR;UNTIL=20301231",
        "FREQ=DAILY;COUNT=500",
    };
    std::vector<Series> all;
    for (int i = 0; i < 200; ++i) {
        char day[16], hour[8];
        std::snprintf(day, sizeof day, "2%d/%02d/%02d", i % 6, i % 12 + 1, i % 28 + 1);
        std::snprintf(hour, sizeof hour, "%2dH", 7 + i % 18);
        all.push_back(Series{day,
                             hour,
                             kRules[static_cast<std::size_t>(i) % kRules.size()],
                             i % 4 == 1,
                             {BuildDate(2026, 6, 1)},
                             "R\xe9union " + std::to_string(i)});
    }
    return JoinSeriesText(all, {});
}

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
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QApplication app(argc, argv);
    MapLayoutFont();
    benchmark::Initialize(&argc, argv);
    const fs::path records = argc > 1 ? fs::path(argv[1]) : GenerateRecords(100000);
    gClock.set(kYear, 6, 15, 10);
    SetCurrentClock(&gClock);

    const fs::path work = fs::temp_directory_path() / "calepin-editor-series-bench";
    std::array<std::unique_ptr<Agenda>, 2> agendas;
    for (std::size_t i = 0; i < agendas.size(); ++i) {
        const fs::path folder = work / (i == 0 ? "without" : "with");
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(records, folder / "calepin.dat");
        if (i == 1) ReplaceFileContents(folder / "calepin.rep", HeavyUserSeries());
        agendas[i] = std::make_unique<Agenda>(folder / "calepin.dat");
        agendas[i]->setSeriesCalendar(std::make_shared<RuleSeriesCalendar>());
        agendas[i]->open();
        agendas[i]->load();
        gAgendas[i] = agendas[i].get();
    }
    std::fprintf(stderr, "%zu records, %zu series\n", gAgendas[1]->AgendaLines()->size(),
                 gAgendas[1]->series().size());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    agendas = {};
    SetCurrentClock(nullptr);
    return 0;
}
