// The series' side of a step, on series, an index and folder items held in
// memory: each case settles once, then changes one side or both.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Calendar.h"
#include "interchange/LocalZone.h"
#include "remote/FolderItem.h"
#include "remote/SeriesItems.h"
#include "remote/SeriesSync.h"

namespace {

const LocalZone& Paris() {
    static const LocalZone zone("Europe/Paris");
    return zone;
}

Series Weekly(const std::string& text) {
    Series series;
    series.firstDay = "26/12/07";
    series.hourField = "10H";
    series.rule = "FREQ=WEEKLY;BYDAY=MO";
    series.text = text;
    return series;
}

struct World {
    std::vector<Series> series;
    std::vector<SeriesEntry> index;
    std::map<std::string, std::string> folder;  // file -> item text
    std::int64_t localChanged = 0;

    SeriesStepPlan step() {
        const TDateTime today = BuildDate(2026, 12, 15);
        std::vector<FolderItem> items;
        for (const auto& [file, text] : folder) {
            items.push_back(
                {file, ReadItem(text, Paris()), false, ReadSeriesItem(text, Paris(), today)});
        }
        const std::unordered_set<std::string_view> none;
        SeriesStepInput input{&series, &index, &items, &none, &Paris(), today, 2026, localChanged};
        SeriesStepPlan plan = PlanSeriesStep(input);
        for (const auto& [file, text] : plan.writes) folder[file] = text;
        for (const std::string& file : plan.removes) folder.erase(file);
        for (const Series& gone : plan.removed) {
            series.erase(std::find(series.begin(), series.end(), gone));
        }
        for (const Series& added : plan.added) series.push_back(added);
        index = plan.index;
        return plan;
    }
    // Texts of the series, sorted.
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const Series& one : series) all.push_back(one.text);
        std::sort(all.begin(), all.end());
        return all;
    }
    // The item of the only series written, changed there as another program
    // would: its text, and when.
    void changeThere(const std::string& text, const std::string& modified) {
        ASSERT_EQ(folder.size(), 1u);
        std::string& item = folder.begin()->second;
        const std::string uid = index.front().uid;
        std::optional<std::string> changed = SeriesItemText(Weekly(text), uid, Paris(), 2026);
        ASSERT_TRUE(changed);
        const std::string stamp = "DTSTAMP:19700101T000000Z";
        changed->replace(changed->find(stamp), stamp.size(),
                         "DTSTAMP:" + modified + "\r\nLAST-MODIFIED:" + modified);
        item = *changed;
    }
};

TEST(SeriesSync, ChangedOnBothSidesTheNewerWinsAndTheOtherIsKeptAsAConflict) {
    struct Case {
        std::int64_t localChanged;  // the series' side file, against 15/12/2026 09:00 UTC there
        std::vector<std::string> texts;
        std::string onServer;  // the text the server's item says at the end
    };
    const Case cases[] = {
        {1797411600, {"(conflit) Point chantier", "R\xE9union"}, "R\xE9union"},      // here later
        {1797321600, {"(conflit) R\xE9union", "Point chantier"}, "Point chantier"},  // there later
    };
    for (const Case& c : cases) {
        World world;
        world.series = {Weekly("R\xE9union d'\xE9quipe")};
        world.step();
        ASSERT_EQ(world.folder.size(), 1u);
        const std::string file = world.folder.begin()->first;
        world.changeThere("Point chantier", "20261215T090000Z");
        world.series = {Weekly("R\xE9union")};
        world.localChanged = c.localChanged;
        const SeriesStepPlan plan = world.step();
        EXPECT_EQ(plan.conflicts, 1u);
        EXPECT_EQ(world.texts(), c.texts);
        // The winner stays under the item's UID; the copy goes as an item of its own.
        EXPECT_EQ(world.folder.size(), 2u);
        EXPECT_EQ(ReadSeriesItem(world.folder[file], Paris(), BuildDate(2026, 12, 15))->series.text,
                  c.onServer);
        EXPECT_FALSE(world.step().changesFolder());
    }
}

TEST(SeriesSync, TheSameSeriesOnBothSidesWithNoIndexIsOneSeries) {
    // Another machine wrote the item, or this index was lost: no double.
    World first;
    first.series = {Weekly("R\xE9union")};
    first.step();
    World second;
    second.series = first.series;
    second.folder = first.folder;
    const SeriesStepPlan plan = second.step();
    EXPECT_FALSE(plan.changesFolder());
    EXPECT_FALSE(plan.changesAgenda());
    EXPECT_EQ(second.index, first.index);
}

TEST(SeriesSync, ASummaryChangedElsewhereIsReadEvenWhenOurSeriesLineStays) {
    // Other programs keep the properties they do not know, ours among them.
    std::string item = *SeriesItemText(Weekly("R\xE9union"), "u1", Paris(), 2026);
    const std::size_t summary = item.find("SUMMARY:");
    item.replace(summary, item.find("\r\n", summary) - summary, "SUMMARY:Point chantier");
    const std::optional<SeriesReading> read =
        ReadSeriesItem(item, Paris(), BuildDate(2026, 12, 15));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->series.text, "Point chantier");
    EXPECT_EQ(read->series.rule, "FREQ=WEEKLY;BYDAY=MO");
}

}  // namespace
