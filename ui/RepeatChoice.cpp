/*
 * Translates between the choices of a repeat dialog and RRULE text, with libical's recurrence
 * struct as the middle step both ways. Composing fills a cleared struct from the choices and has
 * libical write it; reading parses the text and accepts it when the choices can express it. Both
 * directions use the same first day and the same day encoding, so a rule tied to that day, such as
 * its third Monday, compares equal when read back.
 */
#include "ui/RepeatChoice.h"

#include <libical/ical.h>

#include <cstdlib>

#include "core/AgendaLines.h"
#include "interchange/IcalPointers.h"
#include "interchange/SeriesRule.h"

namespace {

// Our weekdays count from Monday; libical's (and WeekdayOf's) from Sunday = 1.
int IcalWeekday(std::size_t mondayFirst) { return static_cast<int>((mondayFirst + 1) % 7) + 1; }
// Inverse of IcalWeekday: Sunday 1 gives 6 % 7 = 6 and Monday 2 gives 7 % 7 = 0.
std::size_t MondayFirst(int sundayIsOne) { return static_cast<std::size_t>((sundayIsOne + 5) % 7); }

// libical 3.0 has no encoder: a BYDAY entry is (position * 8 + weekday),
// negative for a position from the end, as its decoders read it.
short EncodedDay(int weekday, int position) {
    // The sign goes on after the weekday is added: the third Monday is 3 * 8 + 2 = 26 and the last
    // Monday is -(8 + 2) = -10, where -8 + 2 would read as another day.
    const int magnitude = (position < 0 ? -position : position) * 8 + weekday;
    return static_cast<short>(position < 0 ? -magnitude : magnitude);
}

template <std::size_t N>
std::size_t Length(const short (&list)[N]) {
    std::size_t n = 0;
    while (n < N && list[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
    return n;
}

// The weekdays (Monday first) of a BYDAY list without positions, or nothing.
std::optional<std::array<bool, 7>> PlainWeekdays(const icalrecurrencetype& rule) {
    // An empty list gives seven false values, not nothing, so the caller must also look at the
    // list's length; a weekday listed twice counts once.
    std::array<bool, 7> days{};
    for (std::size_t i = 0; i < Length(rule.by_day); ++i) {
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return std::nullopt;
        days[MondayFirst(icalrecurrencetype_day_day_of_week(rule.by_day[i]))] = true;
    }
    return days;
}

constexpr std::array<bool, 7> kMondayToFriday{true, true, true, true, true, false, false};

}  // namespace

// Days 1 to 7 are the first of their weekday, 8 to 14 the second, and so on: the 15th gives 14 / 7
// + 1 = 3 and the 31st 30 / 7 + 1 = 5.
int WeekdayPosition(TDateTime day) { return (SplitDate(day).day - 1) / 7 + 1; }

RepeatChoice DefaultRepeatChoice(TDateTime firstDay) {
    RepeatChoice choice;
    choice.weekdays[MondayFirst(WeekdayOf(firstDay))] = true;
    choice.until = firstDay;
    return choice;
}

std::string ComposeRepeatRule(const RepeatChoice& choice, TDateTime firstDay) {
    icalrecurrencetype rule;
    // Clearing fills the BY lists with end markers and sets the interval to 1, so the entries
    // written below need no terminator and unset parts stay out of the text.
    icalrecurrencetype_clear(&rule);
    std::size_t days = 0;
    const auto addWeekdays = [&](const std::array<bool, 7>& weekdays) {
        for (std::size_t i = 0; i < weekdays.size(); ++i) {
            if (weekdays[i]) rule.by_day[days++] = EncodedDay(IcalWeekday(i), 0);
        }
    };
    switch (choice.kind) {
        case RepeatKind::Daily:
            rule.freq = ICAL_DAILY_RECURRENCE;
            break;
        case RepeatKind::WorkingDays:
            rule.freq = ICAL_WEEKLY_RECURRENCE;
            addWeekdays(kMondayToFriday);
            break;
        case RepeatKind::Weekly:
        case RepeatKind::EveryTwoWeeks:
            rule.freq = ICAL_WEEKLY_RECURRENCE;
            rule.interval = choice.kind == RepeatKind::EveryTwoWeeks ? 2 : 1;
            addWeekdays(choice.weekdays);
            // A weekly rule without BYDAY would fall back on the first day's own weekday, so
            // nothing ticked gives empty text instead of a rule nobody chose.
            if (days == 0) return {};
            break;
        case RepeatKind::Monthly:
            rule.freq = ICAL_MONTHLY_RECURRENCE;
            if (choice.monthly == MonthlyBy::NthWeekday) {
                rule.by_day[0] = EncodedDay(WeekdayOf(firstDay), WeekdayPosition(firstDay));
            } else {
                rule.by_month_day[0] = static_cast<short>(
                    choice.monthly == MonthlyBy::LastDay ? -1 : SplitDate(firstDay).day);
            }
            break;
        case RepeatKind::Yearly:
            rule.freq = ICAL_YEARLY_RECURRENCE;
            break;
    }
    // The end is one or the other, as RFC 5545 forbids UNTIL and COUNT together; with Never both
    // keep their cleared values and the rule is endless.
    if (choice.end == RepeatEnd::OnDate) rule.until = DateOf(choice.until);
    if (choice.end == RepeatEnd::AfterCount) rule.count = choice.count;
    const IcalStringPtr text(icalrecurrencetype_as_string_r(&rule));
    return text ? std::string(text.get()) : std::string();
}

Series ComposeRepeatSeries(const RepeatChoice& choice, TDateTime firstDay,
                           const std::string& hourField, const std::string& text) {
    Series series;
    series.firstDay = DayKey(firstDay);
    series.hourField = hourField;
    series.rule = ComposeRepeatRule(choice, firstDay);
    series.skipHolidays = choice.kind == RepeatKind::WorkingDays && choice.skipHolidays;
    series.text = text;
    return series;
}

std::optional<RepeatChoice> ReadRepeatChoice(const Series& series, TDateTime firstDay) {
    // libical keeps its error number between calls, so one left from before would condemn a good
    // rule; it is cleared again below so that this parse leaves none behind.
    icalerror_clear_errno();
    icalrecurrencetype rule = icalrecurrencetype_from_string(series.rule.c_str());
    const bool understood = rule.freq != ICAL_NO_RECURRENCE && icalerrno == ICAL_NO_ERROR;
    icalerror_clear_errno();
    const bool rscale = rule.rscale != nullptr;
    std::free(rule.rscale);  // libical hands it over to the caller
    // A part with no control in the dialog is refused rather than dropped, since OK would
    // otherwise write back a different rule.
    if (!understood || rscale || Length(rule.by_month) > 0 || Length(rule.by_year_day) > 0 ||
        Length(rule.by_week_no) > 0 || Length(rule.by_set_pos) > 0 || Length(rule.by_hour) > 0 ||
        Length(rule.by_minute) > 0 || Length(rule.by_second) > 0)
        return std::nullopt;

    RepeatChoice choice = DefaultRepeatChoice(firstDay);
    const int interval = rule.interval;
    const std::size_t byDays = Length(rule.by_day), byMonthDays = Length(rule.by_month_day);
    const std::optional<std::array<bool, 7>> weekdays = PlainWeekdays(rule);
    bool fits = false;
    switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:
            fits = interval == 1 && byMonthDays == 0 &&
                   (byDays == 0 || (weekdays && *weekdays == kMondayToFriday));
            choice.kind = byDays == 0 ? RepeatKind::Daily : RepeatKind::WorkingDays;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            fits = (interval == 1 || interval == 2) && byMonthDays == 0 && weekdays.has_value();
            if (!fits) break;
            // Monday to Friday each week is the same rule for both kinds, so it reads as
            // WorkingDays; with an interval of 2 it stays EveryTwoWeeks with five days ticked.
            if (interval == 1 && byDays > 0 && *weekdays == kMondayToFriday) {
                choice.kind = RepeatKind::WorkingDays;
                break;
            }
            if (byDays > 0) choice.weekdays = *weekdays;
            choice.kind = interval == 2 ? RepeatKind::EveryTwoWeeks : RepeatKind::Weekly;
            break;
        case ICAL_MONTHLY_RECURRENCE:
            choice.kind = RepeatKind::Monthly;
            if (interval != 1 || byDays + byMonthDays > 1) break;
            if (byDays == 1) {
                choice.monthly = MonthlyBy::NthWeekday;
                // The dialog offers just firstDay's own position: from Monday the 15th, 3MO (26)
                // fits and 2MO (18) does not.
                fits = rule.by_day[0] == EncodedDay(WeekdayOf(firstDay), WeekdayPosition(firstDay));
            } else if (byMonthDays == 1 && rule.by_month_day[0] == -1) {
                choice.monthly = MonthlyBy::LastDay;
                fits = true;
            } else {
                fits = byMonthDays == 0 || rule.by_month_day[0] == SplitDate(firstDay).day;
            }
            break;
        case ICAL_YEARLY_RECURRENCE:
            choice.kind = RepeatKind::Yearly;
            fits = interval == 1 && byDays == 0 && byMonthDays == 0;
            break;
        default:
            break;
    }
    if (!fits || (series.skipHolidays && choice.kind != RepeatKind::WorkingDays))
        return std::nullopt;
    choice.skipHolidays = series.skipHolidays;
    if (!icaltime_is_null_time(rule.until)) {
        choice.end = RepeatEnd::OnDate;
        choice.until = BuildDate(static_cast<std::uint16_t>(rule.until.year),
                                 static_cast<std::uint16_t>(rule.until.month),
                                 static_cast<std::uint16_t>(rule.until.day));
    } else if (rule.count > 0) {
        choice.end = RepeatEnd::AfterCount;
        choice.count = rule.count;
    }
    return choice;
}
