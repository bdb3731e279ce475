/*
 * Works out what editing one day of a series does, without writing anything: the plan says whether
 * the series is removed or replaced, whether a second one is added, and which ordinary line goes
 * with that day. A split shares the rule's COUNT and the taken-out days between the two halves,
 * and throws runtime_error when SeriesRule refuses the rule.
 */
#include "ui/SeriesEditPlan.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <variant>

#include "core/AgendaLines.h"
#include "core/AgendaRecord.h"
#include "interchange/IcalPointers.h"
#include "interchange/SeriesRule.h"

namespace {

SeriesRule Checked(const Series& series, int thisYear) {
    std::variant<SeriesRule, std::string> made = SeriesRule::Make(series, thisYear);
    if (auto* message = std::get_if<std::string>(&made)) throw std::runtime_error(*message);
    return std::move(std::get<SeriesRule>(made));
}

// The rule text with its end replaced: an UNTIL day, or a COUNT.
std::string WithEnd(const std::string& text, std::optional<TDateTime> until, int count) {
    icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
    std::free(rule.rscale);  // never set on a rule SeriesRule::Make accepted
    rule.rscale = nullptr;
    // Both ends are overwritten because a rule may not hold UNTIL and COUNT together; a count of 0
    // or a null time is left out of the text.
    rule.count = count;
    rule.until = until ? DateOf(*until) : icaltime_null_time();
    const IcalStringPtr written(icalrecurrencetype_as_string_r(&rule));
    return written ? std::string(written.get()) : text;
}

int CountOf(const std::string& text) {
    icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
    std::free(rule.rscale);
    return rule.count;
}

// The days the rule itself gives before `day`, days taken out and holidays
// included: what its COUNT counts.
std::size_t RuleDaysBefore(const Series& series, TDateTime day, int thisYear) {
    Series bare = series;
    bare.takenOut.clear();
    bare.skipHolidays = false;
    const SeriesRule rule = Checked(bare, thisYear);
    return rule.daysIn(rule.firstDay(), day - 1).days.size();
}

// With the 3rd, 10th and 17th taken out and day the 10th, before = true keeps the 3rd and false
// keeps the 10th and 17th.
std::vector<TDateTime> TakenOut(const Series& series, bool before, TDateTime day) {
    std::vector<TDateTime> kept;
    std::copy_if(series.takenOut.begin(), series.takenOut.end(), std::back_inserter(kept),
                 [&](TDateTime out) { return (out < day) == before; });
    return kept;
}

}  // namespace

bool AsksAgain(SeriesScope scope, const std::string& text) {
    return scope == SeriesScope::WholeSeries && !HoldsActionText(text);
}

SeriesEditPlan PlanSeriesEdit(const Series& series, TDateTime day, const std::string& text,
                              const std::string& flag, SeriesScope scope, int thisYear) {
    SeriesEditPlan plan;
    const bool cleared = !HoldsActionText(text);
    const std::string ordinaryLine = ComposeAgendaLine(day, series.hourField, flag, text);
    // The plan's series do not receive the flag, so a flag other than a blank needs an ordinary
    // line for the day.
    const bool acknowledged = !cleared && flag != " ";
    switch (scope) {
        case SeriesScope::Cancel:
            break;
        case SeriesScope::ThisOccurrence:
            if (cleared) {
                // The rule stays as it is: its COUNT includes taken-out days, so the series does
                // not gain a day at its end.
                plan.replaced = series;
                plan.replaced->takenOut.push_back(day);
            } else {
                plan.line = ordinaryLine;
            }
            break;
        case SeriesScope::ThisAndFollowing: {
            const std::size_t before = RuleDaysBefore(series, day, thisYear);
            // With no earlier day, an UNTIL of day - 1 would leave an empty series, so it is
            // removed.
            if (before == 0) {
                plan.removed = true;
            } else {
                plan.replaced = series;
                plan.replaced->rule = WithEnd(series.rule, day - 1, 0);
                plan.replaced->takenOut = TakenOut(series, true, day);
            }
            if (cleared) break;
            Series following = series;
            following.firstDay = DayKey(day);
            following.text = text;
            following.takenOut = TakenOut(series, false, day);
            if (const int count = CountOf(series.rule); count > 0) {
                // COUNT=10 split on the fourth day has before = 3, leaving 7. The floor of 1
                // matters because 0 would drop COUNT and make the series endless.
                const int left = std::max(1, count - static_cast<int>(before));
                following.rule = WithEnd(series.rule, std::nullopt, left);
            }
            plan.added = following;
            if (acknowledged) plan.line = ordinaryLine;
            break;
        }
        case SeriesScope::WholeSeries:
            if (cleared) {
                plan.removed = true;
                break;
            }
            // The copy changes the text alone, so days taken out earlier stay out.
            plan.replaced = series;
            plan.replaced->text = text;
            if (acknowledged) plan.line = ordinaryLine;
            break;
    }
    return plan;
}
