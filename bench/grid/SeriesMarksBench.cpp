// What 200 series add to the work of a heavy agenda (100 000 records): the
// year's marks (the twelve grids painted), one tick, one day's hint, one day
// saved; each against the same agenda without a side file. The days of the
// series are worked out once, when they are read or change: that is its own
// line (SeriesYearWorkedOut), not part of a paint. A third agenda holds the
// year's occurrences written out as ordinary records: the same items shown
// without series.
//
//   series_marks_bench [agenda.dat] [benchmark flags]
// Without a file, 100 000 records are generated with gen_data.py around
// 15 June 2026, the "today" of the run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QWidget>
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
#include "grid/TCalendrier.h"
#include "grid/YearView.h"
#include "interchange/RuleSeriesCalendar.h"
#include "tests/support/FixedClock.h"

namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2026;
FixedClock gClock;
// Index 0 without series, 1 with 200, 2 with their days of kYear as records.
std::array<Agenda*, 3> gAgendas{};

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

// 200 series of every kind the editor makes, as a heavy user has them.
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

// The main window's year view of kYear over an agenda, shown.
struct Year {
    QWidget window;
    YearView* months = nullptr;

    explicit Year(Agenda& agenda) {
        window.setFont(LayoutFont());
        months = new YearView(kYear, &window);
        months->setRecordSource([&agenda] { return agenda.AgendaLines(); });
        months->setOccurrenceSource(&agenda);
        window.resize(months->size());
        window.show();
        QApplication::processEvents();
    }
};

void PaintYear(benchmark::State& state) {
    Year year(*gAgendas[static_cast<std::size_t>(state.range(0))]);
    QImage image(180, 120, QImage::Format_RGB32);
    for (auto _ : state) {
        for (TCalendrier* grid : year.months->grids()) grid->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(PaintYear)->Arg(0)->Arg(1)->Arg(2)->ArgName("series")->Unit(benchmark::kMillisecond);

void HoverBusyDay(benchmark::State& state) {
    Year year(*gAgendas[static_cast<std::size_t>(state.range(0))]);
    TCalendrier* june = year.months->grid(6);
    const GridCell cell = CellOfDay(15, june->FirstDayShift());
    const QPoint pos = june->cellRect(cell.col, cell.row).center();
    for (auto _ : state) {
        june->UpdateDayHint(june, Qt::NoModifier, pos.x(), pos.y());
        benchmark::DoNotOptimize(june->hint().size());
    }
    state.counters["hint_chars"] = static_cast<double>(june->hint().size());
}
BENCHMARK(HoverBusyDay)->Arg(0)->Arg(1)->Arg(2)->ArgName("series")->Unit(benchmark::kMicrosecond);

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
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QApplication app(argc, argv);
    MapLayoutFont();
    benchmark::Initialize(&argc, argv);
    const fs::path records = argc > 1 ? fs::path(argv[1]) : GenerateRecords(100000);
    gClock.set(kYear, 6, 15, 10);
    SetCurrentClock(&gClock);

    const fs::path work = fs::temp_directory_path() / "calepin-series-bench";
    std::array<std::unique_ptr<Agenda>, 3> agendas;
    for (std::size_t i = 0; i < 3; ++i) {
        const fs::path folder = work / (i == 0 ? "without" : i == 1 ? "with" : "written");
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(records, folder / "calepin.dat");
        if (i == 1) ReplaceFileContents(folder / "calepin.rep", HeavyUserSeries());
        if (i == 2) {
            std::vector<std::string> written;
            for (TDateTime day = BuildDate(kYear, 1, 1); day <= BuildDate(kYear, 12, 31); ++day)
                for (Occurrence& occurrence : gAgendas[1]->occurrencesOn(day))
                    written.push_back(std::move(occurrence.line));
            agendas[i] = std::make_unique<Agenda>(folder / "calepin.dat");
            agendas[i]->open();
            agendas[i]->load();
            agendas[i]->addRecords(written);
            agendas[i].reset();
        }
        agendas[i] = std::make_unique<Agenda>(folder / "calepin.dat");
        agendas[i]->setSeriesCalendar(std::make_shared<RuleSeriesCalendar>());
        agendas[i]->open();
        agendas[i]->load();
        gAgendas[i] = agendas[i].get();
    }
    std::fprintf(stderr, "%zu records, %zu series; %zu records with their days written out\n",
                 gAgendas[1]->AgendaLines()->size(), gAgendas[1]->series().size(),
                 gAgendas[2]->AgendaLines()->size());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    agendas = {};
    SetCurrentClock(nullptr);
    return 0;
}
