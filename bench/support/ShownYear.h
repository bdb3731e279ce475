#pragma once
// The main window's twelve month grids of 2026, shown offscreen, and the two
// pieces of their work the benchmarks time: painting them all, and the hint
// of one busy day under the mouse.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QWidget>
#include <functional>

#include "core/SeriesCalendar.h"
#include "grid/YearView.h"

struct ShownYear {
    explicit ShownYear(std::function<const AgendaList*()> records,
                       const OccurrenceSource* occurrences = nullptr);

    // Each grid rendered into `image`.
    void paint(QImage& image) const;

    QWidget window;
    YearView* months = nullptr;
};

// The hint of 15 June made for each iteration; its length as "hint_chars".
void TimeBusyDayHint(benchmark::State& state, ShownYear& year);
// The mouse going from 15 June to 16 June and back: each move makes the hint
// and its tooltip again.
void TimeHintFromDayToDay(benchmark::State& state, ShownYear& year);
