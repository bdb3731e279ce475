/*
 * Pins the zone, the day and the collation, so that results do not depend on the machine or the
 * date of the run, and reduces plans to plain lines that a test can compare whole.
 */
#include "InterchangeFixture.h"

std::filesystem::path IcsFixture(const std::string& name) {
    return std::filesystem::path(CALEPIN_ICS_FIXTURES) / name;
}

const LocalZone& ParisZone() {
    // Built at the first call and kept until the program ends, as the settings below hold its
    // address.
    static const LocalZone zone("Europe/Paris");
    return zone;
}

ImportSettings ParisImport() { return {&ParisZone(), BuildDate(2026, 12, 16), true}; }

ExportSettings ParisExport() { return {&ParisZone(), BuildDate(2026, 12, 16) + 10.0 / 24.0}; }

std::vector<std::string> AddedLines(const ImportPlan& plan) {
    std::vector<std::string> lines;
    for (const PlannedRecord& record : plan.added) lines.push_back(record.line);
    return lines;
}

std::vector<std::string> SeriesLines(const ImportPlan& plan) {
    std::vector<std::string> lines;
    for (const PlannedSeries& series : plan.series)
        lines.push_back(ComposeSeriesLine(series.series));
    return lines;
}

AgendaList ListOf(const std::vector<std::string>& lines) {
    AgendaList list("fr");
    list.addAll(lines);
    return list;
}
