#pragma once
// The agenda's series calendar over SeriesRule: libical walks the days, and
// DescribeSeries says the series in French.

#include "core/SeriesCalendar.h"

class RuleSeriesCalendar : public SeriesCalendar {
  public:
    std::variant<std::unique_ptr<const SeriesWalk>, std::string> walk(
        const Series& series) const override;
};
