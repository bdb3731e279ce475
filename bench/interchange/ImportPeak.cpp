// One import (or export) per process, for time and peak memory measured from
// outside (bench/interchange/import_peak.sh runs it under /usr/bin/time -v).
//   ics_import_peak export RECORDS FILE.ics   writes an agenda of RECORDS records
//   ics_import_peak import FILE.ics           plans its import into an empty agenda
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/CivilDays.h"
#include "interchange/IcsExport.h"
#include "interchange/IcsImport.h"

namespace {

const LocalZone& Zone() {
    static const LocalZone zone("Europe/Paris");
    return zone;
}

AgendaList Generated(long records) {
    AgendaList lines("fr");
    std::vector<std::string> all;
    all.reserve(static_cast<std::size_t>(records));
    const std::int64_t first = DaysFromCivil(2025, 1, 1);
    for (long i = 0; i < records; ++i) {
        const CivilDate date = CivilFromDays(first + i % 1400);
        char line[96];
        std::snprintf(line, sizeof line,
                      "%02d/%02d/%02d %2ldH%c Rendez-vous n\xb0%ld chez le client",
                      static_cast<int>(date.year % 100), date.month, date.day, 7 + i / 1400 % 17,
                      i % 3 == 0 ? 'V' : ' ', i);
        all.emplace_back(line);
    }
    lines.addAll(all);
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const auto started = std::chrono::steady_clock::now();
    if (mode == "export" && argc == 4) {
        const AgendaList lines = Generated(std::atol(argv[2]));
        std::printf("%s\n",
                    ExportAgenda(lines, argv[3], {&Zone(), BuildDate(2026, 12, 15) + 0.5}).c_str());
    } else if (mode == "import" && argc == 3) {
        const ImportPlan plan =
            PlanImportOfFile(argv[2], AgendaList("fr"), {&Zone(), BuildDate(2026, 12, 15)});
        std::printf("%zu added, %zu left out\n", plan.added.size(), plan.skipped.size());
    } else {
        std::fprintf(stderr, "usage: ics_import_peak export RECORDS FILE.ics | import FILE.ics\n");
        return 2;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    std::printf("%.3f s\n", elapsed.count());
    return 0;
}
