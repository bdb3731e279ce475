/*
 * Builds French sentences from a rule's lists and the series' first day. DescribeSeries asks
 * RuleWords for the main phrase, quotes the rule itself when that gives nothing, and then appends
 * the holidays, the end date and the count. Where the rule names no day, both the words and
 * MissingDayNotice take it from the first day, as the recurrence does. The ICU names and formats
 * are built on first use and kept, and an ICU failure gives plainer text instead of an error.
 */
#include "interchange/SeriesDescription.h"

#include <unicode/dtfmtsym.h>
#include <unicode/listformatter.h>
#include <unicode/rbnf.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const icu::Locale& French() {
    static const icu::Locale locale("fr");
    return locale;
}

std::string Utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU's French names, libical's numbering: weekdays 1 = Sunday, months 1 = January.
std::string WeekdayName(int weekday) {
    // Filled once, on the first call; if ICU fails the list stays empty and every weekday reads
    // "?".
    static const std::vector<std::string> names = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::DateFormatSymbols symbols(French(), status);
        std::int32_t count = 0;
        const icu::UnicodeString* wide = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT,
                                                             icu::DateFormatSymbols::WIDE);
        std::vector<std::string> all;
        for (std::int32_t i = 0; U_SUCCESS(status) && i < count; ++i) all.push_back(Utf8(wide[i]));
        return all;
    }();
    // ICU leaves entry 0 unused and puts Sunday at 1, which is libical's numbering, so the weekday
    // is the index itself.
    return weekday >= 1 && static_cast<std::size_t>(weekday) < names.size() ? names[weekday] : "?";
}

std::string MonthName(int month) {
    static const std::vector<std::string> names = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::DateFormatSymbols symbols(French(), status);
        std::int32_t count = 0;
        const icu::UnicodeString* wide =
            symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
        std::vector<std::string> all;
        for (std::int32_t i = 0; U_SUCCESS(status) && i < count; ++i) all.push_back(Utf8(wide[i]));
        return all;
    }();
    // ICU's months start at 0 and libical's at 1: December, 12, is entry 11. That is why 12 may
    // equal the size here, while a weekday may not.
    return month >= 1 && static_cast<std::size_t>(month) <= names.size() ? names[month - 1] : "?";
}

// « 1er », « 3e ».
std::string Ordinal(int n) {
    static const std::unique_ptr<icu::RuleBasedNumberFormat> format = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made =
            std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_ORDINAL, French(), status);
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    // Without the ICU rules the bare digits stand in: "3" for « 3e ».
    if (!format) return std::to_string(n);
    icu::UnicodeString text;
    format->format(static_cast<std::int32_t>(n), text);
    return Utf8(text);
}

// « a », « a et b », « a, b et c ».
std::string Joined(const std::vector<std::string>& items) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::ListFormatter> list(
        icu::ListFormatter::createInstance(French(), status));
    std::vector<icu::UnicodeString> texts;
    for (const std::string& item : items) texts.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString out;
    // The list is null when its creation failed, and the status then says so; it must be tested
    // before the call.
    if (U_SUCCESS(status))
        list->format(texts.data(), static_cast<std::int32_t>(texts.size()), out, status);
    if (U_FAILURE(status) || !list) return items.empty() ? std::string() : items.front();
    return Utf8(out);
}

// Copies the used part of a libical list. The bound N matters as well as the end mark, since a
// full list need not have one.
template <std::size_t N>
std::vector<int> Values(const short (&list)[N]) {
    std::vector<int> values;
    for (std::size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        values.push_back(list[i]);
    return values;
}

struct Weekday {
    int day = 0;       // 1 = Sunday
    int position = 0;  // 0: every one; 3: the third; -1: the last
};
// libical packs the weekday and its position into one number; its own two functions take them
// apart, so the packing is not relied on here.
std::vector<Weekday> WeekdaysOf(const icalrecurrencetype& rule) {
    std::vector<Weekday> days;
    for (const int encoded : Values(rule.by_day)) {
        days.push_back(
            {static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(encoded))),
             icalrecurrencetype_day_position(static_cast<short>(encoded))});
    }
    return days;
}

// True only for days 2, 3, 4, 5, 6 in that order and without positions. The same days in another
// order are named one by one.
bool MondayToFriday(const std::vector<Weekday>& days) {
    if (days.size() != 5) return false;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (days[i].day != static_cast<int>(i) + 2 || days[i].position != 0) return false;
    }
    return true;
}

// `one` is the whole phrase for an interval of 1 or less, `many` only the plural noun: 2 and
// "jours" give « tous les deux jours », 3 gives « tous les 3 jours ».
std::string Every(int interval, const std::string& one, const std::string& many) {
    if (interval <= 1) return one;
    return "tous les " + (interval == 2 ? std::string("deux") : std::to_string(interval)) + " " +
           many;
}

// French uses the ordinal only for the first: 1 gives « le 1er », 15 gives « le 15 ». Negative
// numbers count from the month's end, so -1 is « le dernier jour ».
std::string DayNumber(int n) {
    if (n == 1) return "le " + Ordinal(1);
    if (n == -1) return "le dernier jour";
    if (n < 0) return "le " + Ordinal(-n) + " jour avant la fin";
    return "le " + std::to_string(n);
}

// Position 0 is every such weekday, 3 gives « le 3e lundi », -1 « le dernier lundi » and -2 «
// l'avant-dernier lundi ».
std::string NthWeekday(const Weekday& day) {
    const std::string name = WeekdayName(day.day);
    if (day.position == 0) return "chaque " + name;
    if (day.position == -1) return "le dernier " + name;
    if (day.position == -2) return "l'avant-dernier " + name;
    if (day.position < 0) return "le " + Ordinal(-day.position) + " " + name + " avant la fin";
    return "le " + Ordinal(day.position) + " " + name;
}

// The words for the rule's days, or nothing when they do not cover it.
std::optional<std::string> RuleWords(const icalrecurrencetype& rule, const DateParts& first) {
    std::vector<Weekday> weekdays = WeekdaysOf(rule);
    const std::vector<int> monthDays = Values(rule.by_month_day);
    const std::vector<int> months = Values(rule.by_month);
    const int interval = rule.interval;
    std::vector<std::string> parts;
    switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:
            if (weekdays.empty()) return Every(interval, "tous les jours", "jours");
            if (MondayToFriday(weekdays)) return std::string("du lundi au vendredi");
            for (const Weekday& day : weekdays) parts.push_back(WeekdayName(day.day));
            return "chaque " + Joined(parts);
        case ICAL_WEEKLY_RECURRENCE: {
            // A weekly rule without BYDAY repeats on the first day's weekday, so that one is
            // named.
            if (weekdays.empty()) {
                const TDateTime date = BuildDate(first.year, first.month, first.day);
                weekdays.push_back({WeekdayOf(date), 0});
            }
            if (interval <= 1 && MondayToFriday(weekdays))
                return std::string("du lundi au vendredi");
            for (const Weekday& day : weekdays) parts.push_back(WeekdayName(day.day));
            if (interval <= 1) return "chaque " + Joined(parts);
            // After an interval each day takes its article: Monday and Thursday every 2 weeks give
            // « toutes les deux semaines, le lundi et le jeudi ».
            for (std::string& part : parts) part = "le " + part;
            return "toutes les " +
                   (interval == 2 ? std::string("deux") : std::to_string(interval)) +
                   " semaines, " + Joined(parts);
        }
        case ICAL_MONTHLY_RECURRENCE:
            if (!weekdays.empty()) {
                for (const Weekday& day : weekdays) parts.push_back(NthWeekday(day));
            } else {
                for (const int n : monthDays.empty() ? std::vector<int>{first.day} : monthDays)
                    parts.push_back(DayNumber(n));
            }
            // The 15th gives « le 15 de chaque mois », or « le 15, tous les 3 mois » at an
            // interval of 3. The empty phrase passed to Every is never used, since the interval is
            // above 1 there.
            return Joined(parts) +
                   (interval <= 1 ? " de chaque mois" : ", " + Every(interval, "", "mois"));
        case ICAL_YEARLY_RECURRENCE: {
            const std::string every = Every(interval, "chaque année", "ans");
            // The first day's date: « chaque année le 25 décembre ».
            if (months.empty() && monthDays.empty() && weekdays.empty())
                return every + " " + DayNumber(first.day) + " " + MonthName(first.month);
            // Days of the year given without a month have no wording here, so the caller quotes
            // the rule.
            if (months.empty()) return std::nullopt;
            std::vector<std::string> monthNames;
            for (const int month : months) monthNames.push_back(MonthName(month));
            const std::string inMonths = Joined(monthNames);
            if (!weekdays.empty()) {
                for (const Weekday& day : weekdays) parts.push_back(NthWeekday(day));
                // « de » is elided before a vowel: « d'avril », « d'octobre », but « de mars ».
                // Only the first month counts, and there is one, because `months` is not empty.
                const bool vowel = std::string("aeiou").find(inMonths.front()) != std::string::npos;
                return Joined(parts) + (vowel ? " d'" : " de ") + inMonths + ", " + every;
            }
            for (const int n : monthDays.empty() ? std::vector<int>{first.day} : monthDays)
                parts.push_back(DayNumber(n));
            return Joined(parts) + " " + inMonths + ", " + every;
        }
        default:
            return std::nullopt;
    }
}

std::string DateText(const icaltimetype& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day, date.month, date.year);
    return text;
}

}  // namespace

std::string DescribeSeries(const SeriesRule& series) {
    // A copy, because libical's text function takes a pointer to a rule it may change.
    icalrecurrencetype rule = series.rule();
    std::string text = "↻ ";
    if (const auto words = RuleWords(rule, SplitDate(series.firstDay()))) {
        text += *words;
    } else {
        // The `_r` function hands over a string that the caller must free; the pointer type does
        // that. A null result leaves the quotes empty.
        const IcalStringPtr written(icalrecurrencetype_as_string_r(&rule));
        text += "selon la règle « " + std::string(written ? written.get() : "") + " »";
    }
    if (series.skipHolidays()) text += " sauf jours fériés";
    if (!icaltime_is_null_time(rule.until)) text += " jusqu'au " + DateText(rule.until);
    if (rule.count > 0) text += ", " + std::to_string(rule.count) + " fois";
    return text;
}

// Works from the rule alone, without walking any days. Only monthly and yearly rules can give a
// notice.
std::optional<std::string> MissingDayNotice(const SeriesRule& series) {
    const icalrecurrencetype& rule = series.rule();
    const DateParts first = SplitDate(series.firstDay());
    const std::vector<Weekday> weekdays = WeekdaysOf(rule);
    std::vector<int> monthDays = Values(rule.by_month_day);
    // With no day named, the first day's number is what repeats, so a monthly series begun on the
    // 31st is warned about too.
    if (monthDays.empty() && weekdays.empty()) monthDays.push_back(first.day);
    if (rule.freq == ICAL_MONTHLY_RECURRENCE) {
        for (const Weekday& day : weekdays) {
            // Each month has at least 28 days, so four of each weekday; only the fifth, from
            // either end, can be missing.
            if (day.position == 5 || day.position == -5)
                return "certains mois n'ont pas de " + Ordinal(5) + " " + WeekdayName(day.day) +
                       " : ils sont sautés";
        }
        int longest = 0;
        // The sign does not matter: -31 exists only where 31 does. Several days give one notice,
        // for the highest number: 15, 30 and 31 name 31.
        for (const int n : monthDays) longest = std::max(longest, n < 0 ? -n : n);
        // The 28th is in every month, while the 29th is already missing from most Februaries.
        if (longest > 28)
            return "certains mois n'ont pas de " + std::to_string(longest) + " : ils sont sautés";
    } else if (rule.freq == ICAL_YEARLY_RECURRENCE && weekdays.empty()) {
        std::vector<int> months = Values(rule.by_month);
        if (months.empty()) months.push_back(first.month);
        for (const int month : months) {
            for (const int n : monthDays) {
                // Counted from the end, -29 is 1 February in a leap year and no day at all in
                // others, just as 29 is.
                if (month == 2 && (n == 29 || n == -29))
                    return std::string(
                        "certaines années n'ont pas de 29 février : elles sont sautées");
            }
        }
    }
    return std::nullopt;
}
