#pragma once
// The agenda's series calendar over SeriesRule: libical walks the days, and
// DescribeSeries says the series in French.

#include <filesystem>
#include <string>

#include "core/SeriesCalendar.h"

class RuleSeriesCalendar : public SeriesCalendar {
  public:
    std::variant<std::unique_ptr<const SeriesWalk>, std::string> walk(
        const Series& series) const override;
};

// Whether a series of the side file of `agendaFile` (or of a conflict copy
// of it) falls on `day`: the quick check at start, read without the window.
// A side file that cannot be read says true, as a maybe: the load says why.
bool MaySeriesFallOn(const std::filesystem::path& agendaFile, TDateTime day);

// What a series' days depend on beside the series: libical's library file and
// this program's build (the walk around it, the holidays). Days kept from a
// walk are good for the same text only.
std::string SeriesRulesVersion();
