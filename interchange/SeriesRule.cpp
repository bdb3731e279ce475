#include "interchange/SeriesRule.h"

#include <cstdlib>
#include <string_view>

#include "core/CivilDays.h"
#include "core/Encoding.h"
#include "interchange/EventExpansion.h"
#include "interchange/LocalZone.h"
#include "interchange/RecordPlacement.h"

namespace {

// TDateTime counts from 30 December 1899, the walk from 1 January 1970.
constexpr std::int64_t kDaysBefore1970 = -DaysFromCivil(1899, 12, 30);

std::int64_t DaysSince1970(TDateTime day) {
    return static_cast<std::int64_t>(day) - kDaysBefore1970;
}
TDateTime DateValue(const icaltimetype& date) {
    return static_cast<TDateTime>(DaysFromCivil(date.year, date.month, date.day) + kDaysBefore1970);
}

bool Present(const short* list) { return list[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// Whether a BYDAY list has positions, and whether they are all a month's
// (1st to 5th, or from the end).
struct Positions {
    bool any = false;
    bool withinMonth = true;
};
Positions PositionsOf(const icalrecurrencetype& rule) {
    Positions found;
    for (std::size_t i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX;
         ++i) {
        const int position = icalrecurrencetype_day_position(rule.by_day[i]);
        if (position != 0) found.any = true;
        if (position < -5 || position > 5) found.withinMonth = false;
    }
    return found;
}

// Whether the rule stays within what a series says, where libical finds each
// next day soon: no part that its step could search for centuries.
bool SeriesCanSay(const icalrecurrencetype& rule) {
    if (rule.rscale != nullptr || Present(rule.by_week_no) || Present(rule.by_year_day) ||
        Present(rule.by_set_pos))
        return false;
    const bool byMonth = Present(rule.by_month), byMonthDay = Present(rule.by_month_day),
               byDay = Present(rule.by_day);
    const Positions positions = PositionsOf(rule);
    switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:  // every day, or some weekdays of every day
            return !byMonth && !byMonthDay && !positions.any && (!byDay || rule.interval <= 1);
        case ICAL_WEEKLY_RECURRENCE:
            return !byMonth && !byMonthDay && !positions.any;
        case ICAL_MONTHLY_RECURRENCE:  // a day number or an nth weekday of every month
            return !byMonth && !(byMonthDay && byDay) && positions.withinMonth;
        case ICAL_YEARLY_RECURRENCE:  // a day of the year's months
            return !(byMonthDay && byDay) && positions.withinMonth && (!byDay || byMonth);
        default:
            return false;
    }
}

std::string Quoted(const Series& series) { return "« " + Cp1252ToUtf8(series.rule) + " »"; }

icaltimetype DateOf(const RecordPlace& place) {
    // Not icaltime_null_date(): its hours are -1, and the iterator then
    // stands still.
    icaltimetype date = icaltime_null_time();
    date.is_date = 1;
    date.year = place.year;
    date.month = place.month;
    date.day = place.day;
    return date;
}

const LocalZone& DateZone() {
    // Dates are read as they are in any zone: this one only satisfies the walk.
    static const LocalZone utc("UTC");
    return utc;
}

}  // namespace

icaltimetype DateOf(TDateTime day) {
    const DateParts parts = SplitDate(day);
    return DateOf(RecordPlace{parts.year, parts.month, parts.day});
}

std::variant<SeriesRule, std::string> SeriesRule::Make(const Series& series, int thisYear) {
    const auto place = PlaceOfRecord(series.firstDay + ' ' + series.hourField, thisYear);
    if (!place) return "Le premier jour « " + series.firstDay + " » n'est pas une date.";

    icalerror_clear_errno();
    icalrecurrencetype rule = icalrecurrencetype_from_string(series.rule.c_str());
    const bool understood = rule.freq != ICAL_NO_RECURRENCE && icalerrno == ICAL_NO_ERROR;
    icalerror_clear_errno();
    if (rule.rscale != nullptr) {
        std::free(rule.rscale);  // libical hands it over to the caller
        rule.rscale = nullptr;
        return "La règle de répétition " + Quoted(series) + " n'est pas prise en charge.";
    }
    if (!understood) return "La règle de répétition " + Quoted(series) + " n'est pas comprise.";
    if (rule.freq == ICAL_HOURLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
        rule.freq == ICAL_SECONDLY_RECURRENCE || Present(rule.by_hour) || Present(rule.by_minute) ||
        Present(rule.by_second)) {
        return "Une répétition revient au plus une fois par jour, à son heure : la règle " +
               Quoted(series) + " est refusée.";
    }
    if (!SeriesCanSay(rule))
        return "La règle de répétition " + Quoted(series) + " n'est pas prise en charge.";
    if (rule.count > kMaxSeriesCount)
        return "Une répétition revient au plus 100 000 fois : la règle " + Quoted(series) +
               " est refusée.";

    // The walk goes by dates: a time in UNTIL is dropped to its day.
    icalrecurrencetype walked = rule;
    if (!icaltime_is_null_time(walked.until) && !walked.until.is_date) {
        const icaltimetype until = walked.until;
        walked.until = DateOf(RecordPlace{until.year, until.month, until.day});
    }
    const icaltimetype start = DateOf(*place);
    {
        IcalRecurIteratorPtr iterator(icalrecur_iterator_new(walked, start));
        // libical looks for the first day as it starts, and gives no
        // iterator when there is none.
        icaltimetype last =
            iterator ? icalrecur_iterator_next(iterator.get()) : icaltime_null_time();
        icalerror_clear_errno();
        if (icaltime_is_null_time(last))
            return "Cette répétition ne tombe sur aucun jour (règle " + Quoted(series) + ").";
        // A COUNT becomes its last day, found once here.
        for (int i = 1; i < walked.count; ++i) {
            const icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next)) break;
            last = next;
        }
        if (walked.count > 0) {
            walked.count = 0;
            walked.until = last;
        }
    }

    SeriesRule made;
    made.firstDay_ = DateValue(start);
    made.rule_ = rule;
    made.skipHolidays_ = series.skipHolidays;
    icalcomponent* event =
        icalcomponent_vanew(ICAL_VEVENT_COMPONENT, icalproperty_new_dtstart(start),
                            icalproperty_new_rrule(walked), nullptr);
    for (const TDateTime day : series.takenOut) {
        icalcomponent_add_property(event, icalproperty_new_exdate(DateOf(day)));
    }
    made.calendar_.reset(icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT, event, nullptr));
    return made;
}

SeriesDays SeriesRule::daysIn(TDateTime first, TDateTime last) const {
    SeriesDays result;
    if (last < first) return result;
    icalcomponent* event =
        icalcomponent_get_first_component(calendar_.get(), ICAL_VEVENT_COMPONENT);
    long budget = kMaxSteps;
    const EventOccurrences found = ExpandRecurrence(
        calendar_.get(), event, DateWindow{DaysSince1970(first), DaysSince1970(last)}, DateZone(),
        {}, budget);
    result.tooLong = found.tooLong || found.tooMany;
    result.days.reserve(found.starts.size());
    for (const icaltimetype& start : found.starts) {
        const TDateTime day = DateValue(start);
        if (skipHolidays_ && IsHoliday(day)) continue;
        result.days.push_back(day);
    }
    return result;
}

bool SeriesRule::fallsOn(TDateTime day) const { return !daysIn(day, day).days.empty(); }

std::string SeriesTooLongNotice() {
    return "Les jours de cette répétition sont trop longs à calculer : certains manquent.";
}
