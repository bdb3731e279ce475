// Writes the export of a small agenda (Europe/Paris, on 16 December 2026) to
// the file named, for the other programs that read it; prints the confirmation.
#include <iostream>

#include "core/AgendaError.h"
#include "interchange/IcsExport.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ics_export_sample FILE.ics\n";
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
    const LocalZone zone("Europe/Paris");
    try {
        std::cout << ExportAgenda(lines, argv[1], {&zone, BuildDate(2026, 12, 16) + 0.5}) << "\n";
    } catch (const AgendaError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
