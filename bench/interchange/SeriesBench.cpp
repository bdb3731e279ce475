// 200 series of every kind, as a heavy user has them: checked once (as at a
// load), then their days in one year (the month grids) and in one day (the
// tick, the hint).
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "interchange/SeriesRule.h"

namespace {

constexpr int kSeries = 200;

std::vector<Series> HeavyUser() {
    static constexpr std::array<const char*, 10> kRules = {
        "FREQ=DAILY",
        "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
        "FREQ=WEEKLY;BYDAY=MO",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH",
        "FREQ=MONTHLY;BYMONTHDAY=31",
        "FREQ=MONTHLY;BYDAY=3MO",
        "FREQ=MONTHLY;BYMONTHDAY=-1",
        "FREQ=YEARLY",
        "FREQ=WEEKLY;BYDAY=FR;UNTIL=20301231",
        "FREQ=DAILY;COUNT=500",
    };
    std::vector<Series> all;
    for (int i = 0; i < kSeries; ++i) {
        char day[16];
        std::snprintf(day, sizeof day, "2%d/%02d/%02d", i % 6, i % 12 + 1, i % 28 + 1);
        // Every fourth working-day series skips the holidays.
        all.push_back(Series{day,
                             "14H",
                             kRules[static_cast<std::size_t>(i) % kRules.size()],
                             i % 4 == 1,
                             {BuildDate(2026, 6, 1)},
                             "R\xe9union"});
    }
    return all;
}

std::vector<SeriesRule> Ready(const std::vector<Series>& all) {
    std::vector<SeriesRule> rules;
    for (const Series& series : all) {
        auto made = SeriesRule::Make(series, 2026);
        if (auto* rule = std::get_if<SeriesRule>(&made)) rules.push_back(std::move(*rule));
    }
    return rules;
}

void BM_CheckTwoHundred(benchmark::State& state) {
    const std::vector<Series> all = HeavyUser();
    for (auto _ : state) benchmark::DoNotOptimize(Ready(all));
}
BENCHMARK(BM_CheckTwoHundred)->Unit(benchmark::kMillisecond);

void BM_YearOfTwoHundred(benchmark::State& state) {
    const std::vector<SeriesRule> rules = Ready(HeavyUser());
    if (rules.size() != kSeries) state.SkipWithError("a series was refused");
    const TDateTime first = BuildDate(2026, 1, 1), last = BuildDate(2026, 12, 31);
    std::size_t days = 0;
    for (auto _ : state) {
        days = 0;
        for (const SeriesRule& rule : rules) days += rule.daysIn(first, last).days.size();
        benchmark::DoNotOptimize(days);
    }
    state.counters["days"] = static_cast<double>(days);
}
BENCHMARK(BM_YearOfTwoHundred)->Unit(benchmark::kMillisecond);

void BM_DayOfTwoHundred(benchmark::State& state) {
    const std::vector<SeriesRule> rules = Ready(HeavyUser());
    const TDateTime today = BuildDate(2026, 9, 14);
    for (auto _ : state) {
        std::size_t due = 0;
        for (const SeriesRule& rule : rules) due += rule.fallsOn(today) ? 1 : 0;
        benchmark::DoNotOptimize(due);
    }
}
BENCHMARK(BM_DayOfTwoHundred)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
