#include "bench/support/ShownYear.h"

#include <QApplication>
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
