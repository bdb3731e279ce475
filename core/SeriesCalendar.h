#pragma once
// What the agenda asks of a series' rule: its days in a window, and its words.
// The rule's arithmetic is libical's, above core: the main window hands the
// agenda an implementation (interchange/RuleSeriesCalendar).

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/Calendar.h"
#include "core/SeriesFile.h"

// One series, checked once, then asked for its days as often as needed.
class SeriesWalk {
  public:
    virtual ~SeriesWalk() = default;
    // The whole days from `first` to `last` (inclusive) it falls on, ascending.
    virtual std::vector<TDateTime> daysIn(TDateTime first, TDateTime last) const = 0;
    // The series in French words (UTF-8), for hints and tooltips: « ↻ ... ».
    virtual const std::string& description() const = 0;
};

class SeriesCalendar {
  public:
    virtual ~SeriesCalendar() = default;
    // The series ready to walk, or a French message (UTF-8) saying why it has
    // no days.
    virtual std::variant<std::unique_ptr<const SeriesWalk>, std::string> walk(
        const Series& series) const = 0;
};

// One day of a series, shown and alarmed as a record of that day would be.
struct Occurrence {
    Series series;
    // "yy/mm/dd HHH   text": the record line it stands for, not acknowledged.
    std::string line;
    // The series in words (SeriesWalk::description).
    std::string description;
};

// What the grids read of the occurrences (the agenda answers): worked out
// ahead, so that painting asks nothing costly.
class OccurrenceSource {
  public:
    virtual ~OccurrenceSource() = default;
    // Whether some series falls on `day`, stood in for by a record or not.
    virtual bool hasOccurrences(TDateTime day) const = 0;
    // The day's occurrences no record stands in for, in the list's order.
    virtual std::vector<Occurrence> occurrencesOn(TDateTime day) const = 0;
    // The same without a copy where the source keeps them ready; held by
    // the caller, so a change meanwhile cannot pull it away.
    virtual std::shared_ptr<const std::vector<Occurrence>> readyOccurrencesOn(TDateTime day) const {
        return std::make_shared<const std::vector<Occurrence>>(occurrencesOn(day));
    }
};
