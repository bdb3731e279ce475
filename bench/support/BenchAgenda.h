#pragma once
// The heavy agenda the benchmarks work on: 100 000 generated records, 200
// series of every kind, and copies of the data file opened as the program
// opens them.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "core/Agenda.h"
#include "core/SeriesFile.h"

// gen_data.py's agenda of `count` records around 15 June 2026, written once
// in the temporary folder and kept for the next runs.
std::filesystem::path GeneratedRecords(int count);

// 200 series of every kind the editor makes, spread over its hours, a quarter
// of them skipping the holidays, each with 1 June 2026 taken out; their texts
// are `text` and the series' number.
std::vector<Series> HeavyUserSeries(std::string_view text);

// The agenda of `file` with the program's series calendar, opened and loaded.
std::unique_ptr<Agenda> OpenAgenda(const std::filesystem::path& file);

// A copy of `records` as calepin.dat in `folder` (emptied first), with
// `series` as its side file when there are any, opened by OpenAgenda.
std::unique_ptr<Agenda> AgendaCopy(const std::filesystem::path& folder,
                                   const std::filesystem::path& records,
                                   const std::vector<Series>& series = {});
