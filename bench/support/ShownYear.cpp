/*
 * Shows a window of twelve month grids and times the day hint of its June grid. The constructor
 * hands the grids their sources, shows the window and lets Qt handle the pending events before any
 * timing starts. The timing functions work out mouse positions first, so their loops hold the
 * hint's work alone.
 */
#include "bench/support/ShownYear.h"

#include <QApplication>
#include <array>
#include <cstddef>
#include <utility>

#include "grid/LayoutFont.h"
#include "grid/TCalendrier.h"

ShownYear::ShownYear(std::function<const AgendaList*()> records,
                     const OccurrenceSource* occurrences) {
    window.setFont(LayoutFont());
    months = new YearView(2026, &window);
    months->setRecordSource(std::move(records));
    if (occurrences != nullptr) months->setOccurrenceSource(occurrences);
    window.resize(months->size());
    window.show();
    QApplication::processEvents();
}

void ShownYear::paint(QImage& image) const {
    for (TCalendrier* grid : months->grids()) grid->render(&image);
}

void TimeBusyDayHint(benchmark::State& state, ShownYear& year) {
    TCalendrier* june = year.months->grid(6);
    const GridCell cell = CellOfDay(15, june->FirstDayShift());
    const QPoint pos = june->cellRect(cell.col, cell.row).center();
    for (auto _ : state) {
        june->UpdateDayHint(june, Qt::NoModifier, pos.x(), pos.y());
        benchmark::DoNotOptimize(june->hint().size());
    }
    state.counters["hint_chars"] = static_cast<double>(june->hint().size());
}

void TimeHintFromDayToDay(benchmark::State& state, ShownYear& year) {
    TCalendrier* june = year.months->grid(6);
    std::array<QPoint, 2> pos;
    for (std::size_t i = 0; i < pos.size(); ++i) {
        const GridCell cell = CellOfDay(15 + static_cast<int>(i), june->FirstDayShift());
        pos[i] = june->cellRect(cell.col, cell.row).center();
    }
    std::size_t at = 0;
    for (auto _ : state) {
        june->UpdateDayHint(june, Qt::NoModifier, pos[at].x(), pos[at].y());
        // The index goes 0, 1, 0, 1, so two iterations in a row never ask for the same day.
        at ^= 1;
        benchmark::DoNotOptimize(june->hint().size());
    }
}
