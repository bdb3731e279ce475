/*
 * Presents a TCalendrier to assistive technology as a table, with cell objects made on demand and
 * names worked out from the grid at each request. The installed factory builds the table and
 * connects the grid's currentChanged to the announcement of the new cell. The table's children are
 * the cells with a non-empty label, numbered row by row, so childCount, child and indexOfChild
 * have to skip the same blanks. The table keeps the ids of its cells and deletes them when it
 * goes, while the cells hold a guarded pointer to the grid.
 */
#include "grid/MonthGridAccessible.h"

#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

#include "bridge/RecordText.h"
#include "core/Clock.h"
#include "grid/TCalendrier.h"
#include "grid/WeekdayName.h"

namespace {

// "2 rendez-vous : 9H Dentiste (acquitté) ; 15H Réunion budget", an
// occurrence of a repeated record followed by its series in words.
QString RecordsPart(const AgendaList& lines, const std::vector<Occurrence>& occurrences,
                    TDateTime date) {
    // Both in list order already: merged.
    std::vector<std::pair<std::string, const Occurrence*>> day;
    // Before each of the day's own lines go the occurrences that compare lower, and the loop
    // further down adds those left over. This works only if both lists follow the order of
    // lines.compare; on a tie the day's own line comes first.
    auto occurrence = occurrences.begin();
    for (std::string& line : lines.linesOfDay(DayKey(date))) {
        for (; occurrence != occurrences.end() && lines.compare(occurrence->line, line) < 0;
             ++occurrence)
            day.emplace_back(occurrence->line, &*occurrence);
        // The null marks a line with no series to describe. The other pointers point into
        // occurrences, which must stay unchanged while day is in use.
        day.emplace_back(std::move(line), nullptr);
    }
    for (; occurrence != occurrences.end(); ++occurrence)
        day.emplace_back(occurrence->line, &*occurrence);
    QStringList records;
    for (const auto& [line, occurrence] : day) {
        QString record = RecordText(HourField(line)).trimmed();
        const QString action = RecordText(ActionText(line)).trimmed();
        if (!action.isEmpty()) record += QLatin1Char(' ') + action;
        if (Acknowledged(line)) record += QStringLiteral(" (acquitté)");
        if (occurrence != nullptr)
            record += QLatin1Char(' ') + QString::fromStdString(occurrence->description);
        records << record;
    }
    // A line keyed only by its compact date marks the day without being one of its records.
    if (records.isEmpty()) return QStringLiteral("rendez-vous");
    // The joined records go in last, so a "%1" or "%2" typed in a record is not taken for a place
    // to fill.
    return QStringLiteral("%1 rendez-vous : %2")
        .arg(records.size())
        .arg(records.join(QStringLiteral(" ; ")));
}

// Collects the parts in the order they are read out: date, holiday, today, records, followed
// events. A part with nothing to say is not added, so the joined name has no stray commas.
QString DayName(const TCalendrier& grid, int day) {
    const QLocale locale;
    const TDateTime date =
        BuildDate(static_cast<std::uint16_t>(grid.Year()), static_cast<std::uint16_t>(grid.Month()),
                  static_cast<std::uint16_t>(day));
    QStringList parts;
    parts << QStringLiteral("%1 %2 %3 %4")
                 .arg(
                     WeekdayName(static_cast<TDayOfWeek>(WeekdayOf(date) - 1), QLocale::LongFormat))
                 .arg(day)
                 .arg(locale.monthName(grid.Month(), QLocale::LongFormat))
                 .arg(grid.Year());
    if (IsHoliday(date)) parts << QStringLiteral("férié");
    // The same test as the painting: the grid circles today's month and day.
    const DateParts today = SplitDate(Today());
    if (grid.ShowCurrentDay() && grid.Month() == today.month && day == today.day) {
        parts << QStringLiteral("aujourd'hui");
    }
    const AgendaList* lines = grid.AgendaLines();
    const OccurrenceSource* source = grid.occurrenceSource();
    // Occurrences are asked for only when the grid has an agenda too, because RecordsPart needs
    // its compare to merge them.
    const std::vector<Occurrence> occurrences = source != nullptr && lines != nullptr
                                                    ? source->occurrencesOn(date)
                                                    : std::vector<Occurrence>{};
    // A day whose only records are occurrences of a series has no line of its own to find, hence
    // the second test.
    if (lines != nullptr && (DayHasRecords(*lines, date) || !occurrences.empty())) {
        parts << RecordsPart(*lines, occurrences, date);
    }
    // The fuchsia circle says it to the eye; the name says it to the ear.
    if (const FollowedSource* followed = grid.followedSource()) {
        QStringList events;
        for (const FollowedLine& event : followed->followedOn(date)) {
            QString text = RecordText(HourField(event.line)).trimmed();
            const QString action = RecordText(ActionText(event.line)).trimmed();
            if (!action.isEmpty()) text += QLatin1Char(' ') + action;
            events << text + QStringLiteral(" (agenda %1)")
                                 .arg(QString::fromStdString(event.calendar));
        }
        if (!events.isEmpty()) {
            // %2 is the plural ending: one event gives "1 rendez-vous suivi", two give "2
            // rendez-vous suivis".
            parts << QStringLiteral("cercle fuchsia, %1 rendez-vous suivi%2 : %3")
                         .arg(events.size())
                         .arg(events.size() > 1 ? QStringLiteral("s") : QString())
                         .arg(events.join(QStringLiteral(" ; ")));
        }
    }
    return parts.join(QStringLiteral(", "));
}

// One cell, known by its row and column and holding no text. The same object therefore serves
// whatever month the grid shows, and its name changes with it. If the grid is destroyed first, the
// guarded pointer reads null: isValid turns false and the queries give empty answers.
class MonthCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    MonthCellAccessible(TCalendrier* grid, int row, int col) : grid_(grid), row_(row), col_(col) {}

    bool isValid() const override { return !grid_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return table() ? table()->window() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return table(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text type) const override {
        if (grid_.isNull()) return QString();
        if (type == QAccessible::Name) return MonthCellName(*grid_, col_, row_);
        if (type == QAccessible::Description) return MonthCellDescription(*grid_, col_, row_);
        return QString();
    }
    QRect rect() const override {
        if (grid_.isNull()) return QRect();
        const QRect cell = grid_->cellRect(col_, row_);
        // Accessibility clients work in screen coordinates, whereas cellRect gives widget ones;
        // the size needs no mapping.
        return QRect(grid_->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override {
        return row_ == 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (grid_.isNull()) return state;
        state.focusable = true;
        state.selectable = true;
        const bool current = grid_->col() == col_ && grid_->row() == row_;
        // The current cell stays current when the keyboard goes elsewhere, but it reports the
        // focus only while the grid has it, in agreement with the table's focusChild.
        state.focused = current && grid_->hasFocus();
        state.selected = isSelected();
        state.invisible = !grid_->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast has to be made here, while the type is known: the two base classes sit at
        // different addresses in the object, and a plain void* to this would be read as the wrong
        // one.
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override {
        if (grid_.isNull()) return false;
        const GridRect selection = grid_->selection();
        // Both ends are inclusive. With NoSelection the right and bottom are -1, which no cell's
        // column or row can be under, so nothing is selected.
        return col_ >= selection.left && col_ <= selection.right && row_ >= selection.top &&
               row_ <= selection.bottom;
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QAccessibleTableInterface* t = table() ? table()->tableInterface() : nullptr;
        if (row_ == 0 || t == nullptr) return {};
        return {t->cellAt(0, col_)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        // Qt keeps one interface per object, so this gives back the very table that made the cell;
        // indexOfChild compares pointers and relies on that.
        return QAccessible::queryAccessibleInterface(grid_.data());
    }

  private:
    QPointer<TCalendrier> grid_;
    int row_;
    int col_;
};

// Tells a listening client that the grid's current cell moved (focus when the
// grid has the keyboard, selection always). Costs nothing with no client.
void AnnounceCurrentCell(TCalendrier* grid, int col, int row) {
    if (!QAccessible::isActive() || grid == nullptr) return;
    auto* table = dynamic_cast<MonthGridAccessible*>(QAccessible::queryAccessibleInterface(grid));
    if (table == nullptr) return;
    // The reorder goes out first, so that a client drops the children it remembers from the former
    // month before it gets an index counted in the new one.
    if (table->takeMonthChange()) {
        QAccessibleEvent reorder(grid, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    // A blank current cell makes cellAt return null, which indexOfChild turns into -1, and nothing
    // is announced.
    const int index = table->indexOfChild(table->cellAt(row, col));
    if (index < 0) return;
    QAccessibleEvent selection(grid, QAccessible::Selection);
    // The events are sent for the grid itself; the client finds the cell by passing this index to
    // child(), so both must count alike.
    selection.setChild(index);
    QAccessible::updateAccessibility(&selection);
    if (grid->hasFocus()) {
        QAccessibleEvent focus(grid, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }
}

QAccessibleInterface* MonthGridFactory(const QString&, QObject* object) {
    auto* grid = qobject_cast<TCalendrier*>(object);
    // Qt offers the factory objects of other classes too; null leaves them to other factories.
    if (grid == nullptr) return nullptr;
    // The interface lives as long as its grid, so one connection per grid.
    QObject::connect(grid, &DrawGrid::currentChanged, grid,
                     [grid](int col, int row) { AnnounceCurrentCell(grid, col, row); });
    return new MonthGridAccessible(grid);
}

}  // namespace

void InstallMonthGridAccessibility() { QAccessible::installFactory(MonthGridFactory); }

QString MonthCellName(const TCalendrier& grid, int col, int row) {
    const std::string label = grid.CellLabel(col, row);
    if (label.empty()) return QString();
    // Tested before row 0: in the heading row, column 7 would otherwise wrap round to the weekday
    // of column 0.
    if (col == 7) {
        return row == 0 ? QStringLiteral("semaine")
                        : QStringLiteral("semaine %1").arg(QString::fromStdString(label));
    }
    if (row == 0) {
        // The first column shows StartOfWeek and the modulo wraps the rest: with a start of 1,
        // column 6 gives (1 + 6) % 7 = 0.
        return WeekdayName(static_cast<TDayOfWeek>((grid.StartOfWeek() + col) % 7),
                           QLocale::LongFormat);
    }
    return DayName(grid, grid.dayOfCell(col, row));
}

QString MonthCellDescription(const TCalendrier& grid, int col, int row) {
    // Day 0 stands for a cell that is no day: a heading, a week number or a blank.
    if (grid.dayOfCell(col, row) == 0) return QString();
    // The keys of TCalendrier::dayOpenRequested, named as the menu names the command.
    return QStringLiteral("Entrée ou F2 : Inscrire/supprimer une action");
}

MonthGridAccessible::MonthGridAccessible(TCalendrier* grid)
    : QAccessibleWidget(grid, QAccessible::Table) {}

MonthGridAccessible::~MonthGridAccessible() {
    // Qt's registry owns the cell objects, so they are deleted through their ids. Zero marks a
    // cell nobody asked for.
    for (QAccessible::Id id : cells_) {
        if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
}

TCalendrier* MonthGridAccessible::grid() const { return static_cast<TCalendrier*>(widget()); }

void* MonthGridAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::Role MonthGridAccessible::role() const { return QAccessible::Table; }

QString MonthGridAccessible::text(QAccessible::Text type) const {
    // A name given to the grid by the program wins. Without one the month and year are read, so
    // the table's name follows the month shown.
    if (type != QAccessible::Name || !grid()->accessibleName().isEmpty()) {
        return QAccessibleWidget::text(type);
    }
    return QStringLiteral("%1 %2")
        .arg(QLocale().standaloneMonthName(grid()->Month(), QLocale::LongFormat))
        .arg(grid()->Year());
}

// The limits keep row and column within cells_, whose size is fixed whatever the grid's own counts
// are.
int MonthGridAccessible::columnCount() const { return std::min(grid()->ColCount(), kCols); }

int MonthGridAccessible::rowCount() const { return std::min(grid()->RowCount(), kRows); }

QAccessibleInterface* MonthGridAccessible::cellInterface(int row, int column) const {
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
    // Row 2, column 3 uses slot 2 * 8 + 3 = 19. Multiplying by kCols, not by columnCount(), keeps
    // a cell's slot the same if the grid's column count changes. The reference lets the new id be
    // stored straight into the array.
    QAccessible::Id& id = cells_[static_cast<std::size_t>(row * kCols + column)];
    if (id == 0) {
        id = QAccessible::registerAccessibleInterface(new MonthCellAccessible(grid(), row, column));
    }
    return QAccessible::accessibleInterface(id);
}

QAccessibleInterface* MonthGridAccessible::cellAt(int row, int column) const {
    // The label is checked first because a cell blank this month may still have an object made for
    // another month.
    if (grid()->CellLabel(column, row).empty()) return nullptr;
    return cellInterface(row, column);
}

int MonthGridAccessible::childCount() const {
    int count = 0;
    for (int row = 0; row < rowCount(); ++row) {
        for (int col = 0; col < columnCount(); ++col) {
            if (!grid()->CellLabel(col, row).empty()) ++count;
        }
    }
    return count;
}

QAccessibleInterface* MonthGridAccessible::child(int index) const {
    if (index < 0) return nullptr;
    for (int row = 0; row < rowCount(); ++row) {
        for (int col = 0; col < columnCount(); ++col) {
            if (grid()->CellLabel(col, row).empty()) continue;
            // The index counts down over the filled cells: starting from 2, the first two bring it
            // to 0 and the third is returned.
            if (index-- == 0) return cellInterface(row, col);
        }
    }
    return nullptr;
}

int MonthGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // A cell of another grid has a row and column that would match here as well, so its parent is
    // compared first.
    if (child == nullptr || child->parent() != this) return -1;
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (cell == nullptr || grid()->CellLabel(cell->columnIndex(), cell->rowIndex()).empty()) {
        return -1;
    }
    int index = 0;
    for (int row = 0; row < rowCount(); ++row) {
        for (int col = 0; col < columnCount(); ++col) {
            // Compared before counting, so the result is the number of filled cells ahead of this
            // one, the reverse of child().
            if (row == cell->rowIndex() && col == cell->columnIndex()) return index;
            if (!grid()->CellLabel(col, row).empty()) ++index;
        }
    }
    return -1;
}

QAccessibleInterface* MonthGridAccessible::childAt(int x, int y) const {
    const QPoint local = grid()->mapFromGlobal(QPoint(x, y));
    const QPoint cell = grid()->mouseCoord(local.x(), local.y());
    // mouseCoord answers with the column in x and the row in y, while cellAt takes the row first.
    return cellAt(cell.y(), cell.x());
}

QAccessibleInterface* MonthGridAccessible::focusChild() const {
    if (!grid()->hasFocus()) return nullptr;
    return cellAt(grid()->row(), grid()->col());
}

// Counted from the list itself, so that blanks inside the selection are left out of both.
int MonthGridAccessible::selectedCellCount() const { return selectedCells().size(); }

QList<QAccessibleInterface*> MonthGridAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    const GridRect selection = grid()->selection();
    // For NoSelection the loop would run from 0 to -1, so it ends at once; without the lower limit
    // it would ask for row -1.
    for (int row = std::max(selection.top, 0); row <= selection.bottom; ++row) {
        for (int col = std::max(selection.left, 0); col <= selection.right; ++col) {
            if (QAccessibleInterface* cell = cellAt(row, col)) cells << cell;
        }
    }
    return cells;
}

QString MonthGridAccessible::columnDescription(int column) const {
    return MonthCellName(*grid(), column, 0);
}

bool MonthGridAccessible::takeMonthChange() {
    // Numbers the months without gaps: December 2025 is 24312 and January 2026 is 24313, so a
    // change of year alone is noticed too.
    const int month = grid()->Year() * 12 + grid()->Month();
    const bool changed = month != shownMonth_;
    // The call uses up the change: a second one for the same month returns false. The first
    // returns true, since shownMonth_ starts at -1.
    shownMonth_ = month;
    return changed;
}
