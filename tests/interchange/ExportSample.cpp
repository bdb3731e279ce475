// Writes the export of a small agenda (Europe/Paris, on 16 December 2026) to
// the file named, for the other programs that read it; prints the confirmation.
// With "series" first: a few series of each form the export writes, and
// records standing in for their occurrences.
#include <iostream>
#include <string>
#include <vector>

#include "core/AgendaError.h"
#include "core/SeriesFile.h"
#include "interchange/IcsExport.h"

namespace {

int Write(const AgendaList& lines, const char* file, const std::vector<Series>& series) {
    const LocalZone zone("Europe/Paris");
    try {
        std::cout << ExportAgenda(lines, file, {&zone, BuildDate(2026, 12, 16) + 0.5}, series)
                  << "\n";
    } catch (const AgendaError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "series") {
        AgendaList lines("fr");
        lines.addAll({"27/01/18 18H  Chorale au temple", "27/01/25 18HV Chorale"});
        std::vector<Series> series;
        for (const char* line : {
                 "27/01/04 18H FREQ=WEEKLY;BYDAY=MO;COUNT=4 20270111 Chorale",
                 "26/12/27 24H FREQ=WEEKLY;BYDAY=SU;COUNT=2 - Sauvegarde",  // Mondays at 00:00
                 "26/12/28  9H FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;UNTIL=20270108 FERIES Bureau",
                 "27/01/31 24H FREQ=MONTHLY;BYMONTHDAY=31;COUNT=3 - Cl\xf4ture",  // as RDATEs
             }) {
            series.push_back(*ParseSeriesLine(line));
        }
        return Write(lines, argv[2], series);
    }
    if (argc != 2) {
        std::cerr << "usage: ics_export_sample [series] FILE.ics\n";
        return 2;
    }
    AgendaList lines("fr");
    lines.addAll({
        "26/12/16  9H  Dentiste",
        "26/12/16 14HV 14h30 R\xe9union budget, \xe9quipe; \xabNord\xbb \x80",
        "26/12/16 24H  Minuit",
        "26/12/17  5H  Avant le jour",
        "27/03/27 10H  Avant l'heure d'\xe9t\xe9",
        "27/03/28 10H  Apr\xe8s l'heure d'\xe9t\xe9",
        "27/03/28  2H  Heure saut\xe9"
        "e",  // 02:00 does not exist that night
        "27/10/31  2H  Heure doubl\xe9"
        "e",  // 02:00 comes twice
        "27/07/14 23H  Feu d'artifice",
        "27/02/30 10H  Pas une date",
    });
    return Write(lines, argv[1], {});
}
