/*
 * Writes a series as a VEVENT. TimingOf fixes the start and the rule, and SeriesEvent then takes
 * one of two ways: an RRULE with EXDATEs, or, where a 24H rule cannot be moved a day, one RDATE
 * for each day up to the horizon. Start, UNTIL, RDATEs and EXDATEs all get their time from
 * OccurrenceStart, so they agree to the minute. Days stay the series' own until that call, which
 * alone turns a 24H day into the midnight after it.
 */
#include "interchange/SeriesEvent.h"

#include <set>
#include <vector>

#include "core/AgendaLines.h"
#include "core/Encoding.h"
#include "core/StableHash.h"
#include "interchange/EventParts.h"
#include "interchange/IcalPointers.h"
#include "interchange/IcsSource.h"
#include "interchange/RecordPlacement.h"

namespace {

bool Present(const short* list) { return list[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// The same days a day later, for a 24H series that starts at midnight after
// its day; nothing when no rule of the same kind names them.
std::optional<icalrecurrencetype> DayLater(icalrecurrencetype rule, const DateParts& first) {
    // These filters are tied to month, year or set boundaries that a day's move can cross: 31
    // January, moved, is no longer in January.
    if (Present(rule.by_month) || Present(rule.by_year_day) || Present(rule.by_week_no) ||
        Present(rule.by_set_pos)) {
        return std::nullopt;
    }
    int days = 0;
    bool crossesWeek = false;  // Sunday moves to the next week's Monday
    for (std::size_t i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX;
         ++i, ++days) {
        // The day after the first Monday is not always the first Tuesday: a month that begins on a
        // Tuesday has its first Tuesday six days before that Monday.
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return std::nullopt;
        const int weekday = icalrecurrencetype_day_day_of_week(rule.by_day[i]);  // 1 = Sunday
        crossesWeek = crossesWeek || weekday == ICAL_SUNDAY_WEEKDAY;
        // Saturday wraps round to Sunday: 7 % 7 + 1 = 1, and Sunday becomes 1 % 7 + 1 = 2, Monday.
        rule.by_day[i] = static_cast<short>(weekday % 7 + 1);
    }
    // Weeks are counted from DTSTART's: two days that fall apart in two
    // weeks no longer come in the same one.
    if (crossesWeek && days > 1 && rule.interval > 1) return std::nullopt;
    bool byMonthDay = false;
    for (std::size_t i = 0;
         i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        short& day = rule.by_month_day[i];
        byMonthDay = true;
        // The day after the last of a month is the 1st of the next.
        if (day == -1) {
            day = 1;
        } else if (day >= 1 && day <= 27) {
            ++day;
        } else {
            return std::nullopt;  // the day after the 28th to the 31st is no day number
        }
    }
    if (days == 0 && !byMonthDay) {  // the day comes from DTSTART, a day later too
        // The day after the 28th is the 29th or the 1st, depending on the month, so no single
        // number can repeat it.
        if (rule.freq == ICAL_MONTHLY_RECURRENCE && first.day > 27) return std::nullopt;
        // The day after 28 February is the 29th or 1 March by the year, and a series on the 29th
        // comes only in leap years, while 1 March comes in all.
        if (rule.freq == ICAL_YEARLY_RECURRENCE && first.month == 2 && first.day >= 28)
            return std::nullopt;
    }
    return rule;
}

// Asked a year at a time because a window that takes too many steps gives only the days found so
// far. The result is in order of years, and empty when the series starts after `lastYear`.
std::vector<TDateTime> DaysUpTo(const SeriesRule& rule, int lastYear) {
    std::vector<TDateTime> days;
    const int firstYear = SplitDate(rule.firstDay()).year;
    for (int year = firstYear; year <= lastYear; ++year) {
        const auto y = static_cast<std::uint16_t>(year);
        const SeriesDays found = rule.daysIn(BuildDate(y, 1, 1), BuildDate(y, 12, 31));
        days.insert(days.end(), found.days.begin(), found.days.end());
    }
    return days;
}

// DTSTART in the zone even at an hour the clocks skip: the rule repeats in
// wall time, so the other days keep the hour (RFC 5545 reads the skipped
// one an hour later, as the import does).
icalproperty* WallStart(icaltimetype local, const LocalZone& zone) {
    if (zone.isUtc()) {
        // libical writes the closing Z of a UTC time from this zone pointer; such a start takes no
        // TZID.
        local.zone = icaltimezone_get_utc_timezone();
        return icalproperty_new_dtstart(local);
    }
    icalproperty* start = icalproperty_new_dtstart(local);
    icalproperty_add_parameter(start, icalparameter_new_tzid(zone.name().c_str()));
    return start;
}

}  // namespace

icaltimetype OccurrenceStart(const Series& series, TDateTime day) {
    const DateParts parts = SplitDate(day);
    const int hour = SeriesHour(series);
    icaltimetype start = LocalTime(parts.year, parts.month, parts.day, hour);
    if (const std::optional<OwnMinutes> own = OwnMinutesOf(series.text, hour)) {
        // Set after the hour has been placed, so a 24H row with "0h30" gives 0:30 on the next day.
        start.minute = own->minute;
    }
    return start;
}

SeriesTiming TimingOf(const Series& series, const SeriesRule& rule, const LocalZone& zone) {
    SeriesTiming timing;
    timing.start = OccurrenceStart(series, rule.firstDay());
    icalrecurrencetype written = rule.rule();
    if (SeriesHour(series) == 24) {
        const std::optional<icalrecurrencetype> later =
            DayLater(written, SplitDate(rule.firstDay()));
        // The start is already set; the empty rule tells the caller to write the days out.
        if (!later) return timing;
        written = *later;
    }
    if (!icaltime_is_null_time(written.until) && written.until.is_date) {
        const icaltimetype until = written.until;
        const TDateTime last = BuildDate(static_cast<std::uint16_t>(until.year),
                                         static_cast<std::uint16_t>(until.month),
                                         static_cast<std::uint16_t>(until.day));
        // The last day is passed unmoved, as OccurrenceStart makes the 24H move itself; moving it
        // here too would let in one day more. A 14H series ending on 31/01 gets 13:00 UTC that day
        // in a zone one hour ahead.
        written.until = zone.toUtc(OccurrenceStart(series, last));
        written.until.zone = icaltimezone_get_utc_timezone();
    }
    timing.rule = written;
    return timing;
}

std::string SeriesUid(const Series& series, int n) {
    // The rule and the days taken out are not hashed, so changing them keeps the same uid. A
    // second series with the same three fields gets "-2" before the "@".
    std::string uid = StableHashHex("R " + series.firstDay + series.hourField + series.text);
    if (n > 1) {
        uid += '-';
        uid += std::to_string(n);
    }
    return uid + "@calepin";
}

icalcomponent* SeriesEvent(const Series& series, const SeriesRule& rule, const std::string& uid,
                           const LocalZone& zone, icaltimetype stamp, int thisYear) {
    const SeriesTiming timing = TimingOf(series, rule, zone);
    std::string_view text = series.text;
    if (const std::optional<OwnMinutes> own = OwnMinutesOf(text, SeriesHour(series))) {
        // The minutes are in DTSTART already: "14h30 Dentiste" gives the summary "Dentiste".
        text.remove_prefix(own->length);
    }
    const std::string summary = Cp1252ToUtf8(text);
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, WallStart(timing.start, zone));
    icalcomponent_add_property(event, icalproperty_new_duration(icaldurationtype_from_int(3600)));
    icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    const int lastYear = thisYear + kSeriesYearsAhead;
    // A set, so a day both taken out by hand and a holiday is written once.
    std::set<TDateTime> out;
    if (timing.rule) {
        icalcomponent_add_property(event, icalproperty_new_rrule(*timing.rule));
        out.insert(series.takenOut.begin(), series.takenOut.end());
        if (series.skipHolidays) {
            Series withHolidays = series;
            // With the flag on, the rule would leave out the very holidays that need an EXDATE, so
            // they are found with a copy that has it off.
            withHolidays.skipHolidays = false;
            const auto made = SeriesRule::Make(withHolidays, thisYear);
            if (const auto* all = std::get_if<SeriesRule>(&made)) {
                for (const TDateTime day : DaysUpTo(*all, lastYear)) {
                    if (IsHoliday(day)) out.insert(day);
                }
            }
        }
    } else {
        bool first = false;
        for (const TDateTime day : DaysUpTo(rule, lastYear)) {
            if (day == rule.firstDay()) {
                // DTSTART already gives this day; an RDATE would say it twice.
                first = true;
                continue;
            }
            icalcomponent_add_property(
                event, LocalTimeProperty(TimeRole::Extra, OccurrenceStart(series, day), zone));
        }
        if (!first) out.insert(rule.firstDay());  // DTSTART is always an occurrence
    }
    for (const TDateTime day : out) {
        icalcomponent_add_property(
            event, LocalTimeProperty(TimeRole::Exception, OccurrenceStart(series, day), zone));
    }
    const std::string line = Cp1252ToUtf8(ComposeSeriesLine(series));
    // The event owns each property and component once it is added, so freeing the event frees them
    // all.
    icalproperty* own = icalproperty_new_x(line.c_str());
    icalproperty_set_x_name(own, std::string(kSeriesProperty).c_str());
    icalcomponent_add_property(event, own);
    icalcomponent_add_component(event, DisplayAlarm(summary.c_str()));
    return event;
}
