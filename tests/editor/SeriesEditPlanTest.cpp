// What each answer to « Uniquement cette occurrence / Cette occurrence et
// les suivantes / Toute la série / Annuler » does to a series.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/SeriesEditPlan.h"

namespace {

// Handed to PlanSeriesEdit as its last argument, so the expected plans do not depend on the year
// in which the tests run.
constexpr int kThisYear = 2026;
// The occurrences of the 7th and 14th come before it. A split here therefore ends the old series
// on 20261220 and leaves two occurrences behind.
const TDateTime kDay = BuildDate(2026, 12, 21);  // the third Monday of the series

// Every Monday from 7 December 2026, at 10H.
Series Weekly(const char* rule = "FREQ=WEEKLY;BYDAY=MO", std::vector<TDateTime> out = {}) {
    // The defaults give a series with no end and no day taken out. Each table row passes only what
    // it needs to differ.
    Series series;
    series.firstDay = "26/12/07";
    series.hourField = "10H";
    series.rule = rule;
    series.takenOut = std::move(out);
    // The text is held as single bytes, \xE9 being é in Windows-1252. The escape ends at the u,
    // which is not a hex digit.
    series.text = "R\xE9union";
    return series;
}

// Works on its own copy and sets four fields, so whatever else Weekly() filled in, such as the
// hour, is expected to come through the edit unchanged.
Series With(Series series, const char* firstDay, const char* rule, std::vector<TDateTime> out,
            const char* text = "R\xE9union") {
    series.firstDay = firstDay;
    series.rule = rule;
    series.takenOut = std::move(out);
    series.text = text;
    return series;
}

// Builds an expected plan in one expression: the series as rewritten, whether it goes altogether,
// a new series beside it, and an ordinary agenda line. std::nullopt stands for no such part, so a
// plan of three nullopt and false changes nothing, as for Cancel.
SeriesEditPlan Plan(std::optional<Series> replaced, bool removed, std::optional<Series> added,
                    std::optional<std::string> line) {
    SeriesEditPlan plan;
    plan.replaced = std::move(replaced);
    plan.removed = removed;
    plan.added = std::move(added);
    plan.line = std::move(line);
    return plan;
}

// Each row gives a series, the day edited, the text and flag left in the cell and the answer
// chosen, then the whole plan expected. When a series is split, the days taken out go to the side
// they fall on: dec14 stays with the old series, dec28 moves to the new one. With COUNT=5 the 7th
// and the 14th are used up, the 14th counting although it is taken out, so the new series gets
// COUNT=3. A "V" flag adds a line for the day, since only that occurrence is acknowledged.
TEST(SeriesEditPlan, EachAnswerToAChangeOrAClear) {
    // The Mondays on either side of kDay, which show on which side of a split a taken-out day ends
    // up.
    const TDateTime dec14 = BuildDate(2026, 12, 14), dec28 = BuildDate(2026, 12, 28);
    const struct {
        const char* what;
        Series series;
        TDateTime day;
        const char* text;
        const char* flag;
        SeriesScope scope;
        SeriesEditPlan plan;
    } cases[] = {
        {"this one changed: an ordinary line stands in", Weekly(), kDay, "Dentiste", " ",
         SeriesScope::ThisOccurrence,
         Plan(std::nullopt, false, std::nullopt, "26/12/21 10H  Dentiste")},
        {"this one cleared: the day taken out", Weekly("FREQ=WEEKLY;BYDAY=MO", {dec14}), kDay, "",
         " ", SeriesScope::ThisOccurrence,
         Plan(With(Weekly(), "26/12/07", "FREQ=WEEKLY;BYDAY=MO", {dec14, kDay}), false,
              std::nullopt, std::nullopt)},
        {"blanks clear as an empty text does", Weekly(), kDay, "  \t", "V",
         SeriesScope::ThisOccurrence,
         Plan(With(Weekly(), "26/12/07", "FREQ=WEEKLY;BYDAY=MO", {kDay}), false, std::nullopt,
              std::nullopt)},
        {"following changed: ends the day before, a new one starts",
         Weekly("FREQ=WEEKLY;BYDAY=MO", {dec14, dec28}), kDay, "Point", " ",
         SeriesScope::ThisAndFollowing,
         Plan(With(Weekly(), "26/12/07", "FREQ=WEEKLY;UNTIL=20261220;BYDAY=MO", {dec14}), false,
              With(Weekly(), "26/12/21", "FREQ=WEEKLY;BYDAY=MO", {dec28}, "Point"), std::nullopt)},
        {"following: a COUNT becomes an UNTIL, the rest counts on",
         Weekly("FREQ=WEEKLY;COUNT=5;BYDAY=MO", {dec14}), kDay, "Point", " ",
         SeriesScope::ThisAndFollowing,
         Plan(With(Weekly(), "26/12/07", "FREQ=WEEKLY;UNTIL=20261220;BYDAY=MO", {dec14}), false,
              With(Weekly(), "26/12/21", "FREQ=WEEKLY;COUNT=3;BYDAY=MO", {}, "Point"),
              std::nullopt)},
        {"following an end date keeps it", Weekly("FREQ=WEEKLY;UNTIL=20270131;BYDAY=MO"), kDay,
         "Point", "V", SeriesScope::ThisAndFollowing,
         Plan(With(Weekly(), "26/12/07", "FREQ=WEEKLY;UNTIL=20261220;BYDAY=MO", {}), false,
              With(Weekly(), "26/12/21", "FREQ=WEEKLY;UNTIL=20270131;BYDAY=MO", {}, "Point"),
              "26/12/21 10HV Point")},
        {"following cleared: only the end", Weekly(), kDay, "", " ", SeriesScope::ThisAndFollowing,
         Plan(With(Weekly(), "26/12/07", "FREQ=WEEKLY;UNTIL=20261220;BYDAY=MO", {}), false,
              std::nullopt, std::nullopt)},
        {"following from the first day: nothing left before", Weekly(), BuildDate(2026, 12, 7),
         "Point", " ", SeriesScope::ThisAndFollowing,
         Plan(std::nullopt, true, With(Weekly(), "26/12/07", "FREQ=WEEKLY;BYDAY=MO", {}, "Point"),
              std::nullopt)},
        {"whole series changed", Weekly(), kDay, "Point", " ", SeriesScope::WholeSeries,
         Plan(With(Weekly(), "26/12/07", "FREQ=WEEKLY;BYDAY=MO", {}, "Point"), false, std::nullopt,
              std::nullopt)},
        {"whole series changed and this one acknowledged", Weekly(), kDay, "Point", "V",
         SeriesScope::WholeSeries,
         Plan(With(Weekly(), "26/12/07", "FREQ=WEEKLY;BYDAY=MO", {}, "Point"), false, std::nullopt,
              "26/12/21 10HV Point")},
        {"whole series cleared", Weekly(), kDay, "", " ", SeriesScope::WholeSeries,
         Plan(std::nullopt, true, std::nullopt, std::nullopt)},
        {"cancel", Weekly(), kDay, "", " ", SeriesScope::Cancel,
         Plan(std::nullopt, false, std::nullopt, std::nullopt)},
    };
    for (const auto& c : cases) {
        // Names the failing row in the output, as the checks below are shared by all the rows.
        SCOPED_TRACE(c.what);
        const SeriesEditPlan plan =
            PlanSeriesEdit(c.series, c.day, c.text, c.flag, c.scope, kThisYear);
        EXPECT_EQ(plan.removed, c.plan.removed);
        EXPECT_EQ(plan.line, c.plan.line);
        EXPECT_EQ(plan.replaced.has_value(), c.plan.replaced.has_value());
        // The check above does not stop the test when it fails, so both optionals are tested again
        // before being dereferenced.
        if (plan.replaced && c.plan.replaced) {
            // Compared apart from the whole series so that a wrong rule is printed as text. The
            // equality below then covers the other fields.
            EXPECT_EQ(plan.replaced->rule, c.plan.replaced->rule);
            EXPECT_EQ(*plan.replaced, *c.plan.replaced);
        }
        EXPECT_EQ(plan.added.has_value(), c.plan.added.has_value());
        if (plan.added && c.plan.added) {
            EXPECT_EQ(plan.added->rule, c.plan.added->rule);
            EXPECT_EQ(*plan.added, *c.plan.added);
        }
    }
}

// Emptying the text under WholeSeries is the one combination here that loses every occurrence at
// once, so it alone needs a second confirmation. The same answer with a text rewrites the series
// instead.
TEST(SeriesEditPlan, OnlyTheWholeSeriesClearedAsksAgain) {
    EXPECT_TRUE(AsksAgain(SeriesScope::WholeSeries, ""));
    EXPECT_FALSE(AsksAgain(SeriesScope::WholeSeries, "Point"));
    EXPECT_FALSE(AsksAgain(SeriesScope::ThisOccurrence, ""));
    EXPECT_FALSE(AsksAgain(SeriesScope::ThisAndFollowing, ""));
}

// ThisAndFollowing has to put an UNTIL into the old rule, so the rule must be understood first. A
// rule that cannot be read throws, and no plan comes back.
TEST(SeriesEditPlan, UnreadableRuleIsSaidNotGuessed) {
    EXPECT_THROW(PlanSeriesEdit(Weekly("FREQ=HOURLY"), kDay, "x", " ",
                                SeriesScope::ThisAndFollowing, kThisYear),
                 std::runtime_error);
}

}  // namespace
