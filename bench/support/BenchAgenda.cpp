/*
 * Prepares what the benchmarks measure: a generated data file, a fixed set of series, and agendas
 * opened on copies of a data file. GeneratedRecords runs a Python script once for each record
 * count and then reuses its output. AgendaCopy lays the data file and its series file side by side
 * before OpenAgenda loads them, so edits land in the copy.
 */
#include "bench/support/BenchAgenda.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/AtomicFile.h"
#include "interchange/RuleSeriesCalendar.h"

namespace fs = std::filesystem;

fs::path GeneratedRecords(int count) {
    const fs::path dir =
        fs::temp_directory_path() / "calepin-bench-generated" / std::to_string(count);
    const fs::path file = dir / "agenda.dat";
    // The mark is written last: a run stopped half way generates again.
    const fs::path done = dir / "done";
    // Both files must be there: agenda.dat without the mark may be a half-written one.
    if (fs::exists(file) && fs::exists(done)) return file;
    fs::create_directories(dir);
    const std::string command = "python3 '" + std::string(CALEPIN_GEN_DATA) + "' " +
                                std::to_string(count) + " '" + dir.string() +
                                "' --today 2026-06-15 > /dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("gen_data.py failed");
    ReplaceFileContents(done, "");
    return file;
}

std::vector<Series> HeavyUserSeries(std::string_view text) {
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
    // Everything follows from i, so each run gets the same series. For i = 13: day 21/02/14, hour
    // 20H, the fourth rule, and holidays skipped since 13 % 4 is 1. Days stop at 28, so they exist
    // in every month.
    for (int i = 0; i < 200; ++i) {
        char day[16], hour[8];
        std::snprintf(day, sizeof day, "2%d/%02d/%02d", i % 6, i % 12 + 1, i % 28 + 1);
        std::snprintf(hour, sizeof hour, "%2dH", 7 + i % 18);
        all.push_back(Series{day,
                             hour,
                             kRules[static_cast<std::size_t>(i) % kRules.size()],
                             i % 4 == 1,
                             {BuildDate(2026, 6, 1)},
                             std::string(text) + " " + std::to_string(i)});
    }
    return all;
}

std::unique_ptr<Agenda> OpenAgenda(const fs::path& file) {
    auto agenda = std::make_unique<Agenda>(file);
    // Set before load(), whose reading of the series then makes their walks at once.
    agenda->setSeriesCalendar(std::make_shared<RuleSeriesCalendar>());
    agenda->open();
    agenda->load();
    return agenda;
}

std::unique_ptr<Agenda> AgendaCopy(const fs::path& folder, const fs::path& records,
                                   const std::vector<Series>& series) {
    // Emptied so that no calepin.rep of an earlier run is read with a copy meant to have no
    // series.
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(records, folder / "calepin.dat");
    if (!series.empty()) ReplaceFileContents(folder / "calepin.rep", JoinSeriesText(series, {}));
    return OpenAgenda(folder / "calepin.dat");
}
