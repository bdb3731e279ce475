#pragma once
// What the repeat dialog lets the user choose, and the series it makes: the
// choices become RFC 5545 RRULE text, and a series' rule is read back into
// the choices when the dialog opens on one.

#include <array>
#include <optional>
#include <string>

#include "core/Calendar.h"
#include "core/SeriesFile.h"

enum class RepeatKind { Daily, WorkingDays, Weekly, EveryTwoWeeks, Monthly, Yearly };
enum class MonthlyBy { DayNumber, NthWeekday, LastDay };
enum class RepeatEnd { Never, OnDate, AfterCount };

struct RepeatChoice {
    RepeatKind kind = RepeatKind::Weekly;
    bool skipHolidays = false;       // working days only
    std::array<bool, 7> weekdays{};  // weekly kinds; Monday first
    MonthlyBy monthly = MonthlyBy::DayNumber;
    RepeatEnd end = RepeatEnd::Never;
    TDateTime until = 0;  // the last day, with RepeatEnd::OnDate
    int count = 10;       // with RepeatEnd::AfterCount

    bool operator==(const RepeatChoice&) const = default;
};

// The choices a dialog opened on `firstDay` starts with: every week on that
// day's weekday, never ending.
RepeatChoice DefaultRepeatChoice(TDateTime firstDay);

// The RRULE text (without "RRULE:") for the choices from `firstDay`; empty
// when a weekly kind has no weekday ticked.
std::string ComposeRepeatRule(const RepeatChoice& choice, TDateTime firstDay);

// The series the choices make of the record `hourField` `text` at `firstDay`.
Series ComposeRepeatSeries(const RepeatChoice& choice, TDateTime firstDay,
                           const std::string& hourField, const std::string& text);

// The choices that give back `series`' rule, or nothing when its rule is
// one the dialog cannot say (a line mended by hand).
std::optional<RepeatChoice> ReadRepeatChoice(const Series& series, TDateTime firstDay);

// « le 3e lundi » for the weekday of `day` in its month; its position (1 to 5).
int WeekdayPosition(TDateTime day);
