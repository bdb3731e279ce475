// 200 series of every kind, as a heavy user has them: checked once (as at a
// load), then their days in one year (the month grids) and in one day (the
// tick, the hint).
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "bench/support/BenchAgenda.h"
#include "interchange/SeriesRule.h"

namespace {

constexpr int kSeries = 200;

std::vector<Series> HeavyUser() { return HeavyUserSeries("R\xe9union"); }

// Make yields either a rule or something else; a series without a rule is dropped silently, so the
// result can be shorter than the input and a caller that needs them all must compare sizes.
std::vector<SeriesRule> Ready(const std::vector<Series>& all) {
    std::vector<SeriesRule> rules;
    for (const Series& series : all) {
        auto made = SeriesRule::Make(series, 2026);
        if (auto* rule = std::get_if<SeriesRule>(&made)) rules.push_back(std::move(*rule));
    }
    return rules;
}

// The series are built before the loop, so the time covers only turning them into rules.
void BM_CheckTwoHundred(benchmark::State& state) {
    const std::vector<Series> all = HeavyUser();
    for (auto _ : state) benchmark::DoNotOptimize(Ready(all));
}
BENCHMARK(BM_CheckTwoHundred)->Unit(benchmark::kMillisecond);

void BM_YearOfTwoHundred(benchmark::State& state) {
    const std::vector<SeriesRule> rules = Ready(HeavyUser());
    // With rules missing, the year would be timed on less work than the name promises; an error
    // set before the loop also keeps it from running.
    if (rules.size() != kSeries) state.SkipWithError("a series was refused");
    const TDateTime first = BuildDate(2026, 1, 1), last = BuildDate(2026, 12, 31);
    std::size_t days = 0;
    for (auto _ : state) {
        // Starts again at each iteration, so the counter reports the days of one year, however
        // many iterations ran.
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
        // Asks each rule about one date instead of listing its days over a range, as the year's
        // benchmark does.
        for (const SeriesRule& rule : rules) due += rule.fallsOn(today) ? 1 : 0;
        benchmark::DoNotOptimize(due);
    }
}
BENCHMARK(BM_DayOfTwoHundred)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
