#pragma once
// A series checked once, when it is read or changed, and then asked for its
// days in a window (the displayed year, today) as often as needed.
//
// The days come from libical's recurrence iterator, through the import's own
// walk (ExpandRecurrence): DTSTART is the first day as a DATE, so no zone or
// change of the clocks can move an occurrence to another day; the hour is the
// series' own and never enters the rule. Days taken out are EXDATEs; public
// holidays are taken out afterwards when the series says so.
//
// libical is only bounded by its year 2582: a monthly rule whose days never
// come spends half a second in one step. So a series is limited to what the
// editor can say (daily, weekly on weekdays, monthly by day number or nth
// weekday, yearly by month), where libical always finds a day soon or, for a
// rule that can never fall, within a few hundredths of a second, once, here.
// A COUNT is turned into its last day here too, so that a window never walks
// from the first day.

#include <libical/ical.h>

#include <string>
#include <variant>
#include <vector>

#include "core/Calendar.h"
#include "core/SeriesFile.h"
#include "interchange/IcalPointers.h"

// Beyond this COUNT a series is refused: finding its last day takes a step per
// occurrence (about 4 microseconds each).
constexpr int kMaxSeriesCount = 100'000;

struct SeriesDays {
    std::vector<TDateTime> days;  // ascending
    bool tooLong = false;         // the window needed more steps than allowed: days are missing
};

class SeriesRule {
  public:
    // The series ready to expand, or a French message saying what is wrong.
    // `thisYear` places the first day's two-digit year (the nearest century).
    static std::variant<SeriesRule, std::string> Make(const Series& series, int thisYear);

    // The days from `first` to `last` (whole days, inclusive) it falls on.
    SeriesDays daysIn(TDateTime first, TDateTime last) const;
    bool fallsOn(TDateTime day) const;

    TDateTime firstDay() const { return firstDay_; }
    // The rule as written (its COUNT kept), for the description.
    const icalrecurrencetype& rule() const { return rule_; }
    bool skipHolidays() const { return skipHolidays_; }

  private:
    SeriesRule() = default;

    TDateTime firstDay_ = 0;
    icalrecurrencetype rule_{};
    bool skipHolidays_ = false;
    IcalComponentPtr calendar_;  // one VEVENT: DTSTART, the RRULE walked, EXDATEs
};

// The French message for a window that needed too many steps.
std::string SeriesTooLongNotice();

// A day as libical's DATE value (no time, no zone).
icaltimetype DateOf(TDateTime day);
