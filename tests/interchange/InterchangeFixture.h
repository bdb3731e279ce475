#pragma once
// What the interchange tests share: the fixtures' folder, a fixed zone and
// day, and an agenda list under the French collation.

#include <filesystem>
#include <string>
#include <vector>

#include "core/AgendaLines.h"
#include "interchange/IcsExport.h"
#include "interchange/IcsImport.h"
#include "interchange/LocalZone.h"

std::filesystem::path IcsFixture(const std::string& name);

// Europe/Paris, today 16 December 2026 at 10:00; the import makes series.
const LocalZone& ParisZone();
ImportSettings ParisImport();
ExportSettings ParisExport();

// The lines an import would add, in its order.
std::vector<std::string> AddedLines(const ImportPlan& plan);
// The side-file lines of the series it would add, in its order.
std::vector<std::string> SeriesLines(const ImportPlan& plan);

AgendaList ListOf(const std::vector<std::string>& lines);
