#pragma once
// Month grids as tables to assistive technology: header cells carry the full
// weekday names, week cells "semaine N", day cells a name that reads on its
// own (date, holiday, today, records). Empty cells are left out. Names are
// built only when a client asks for them.

#include <QAccessibleWidget>
#include <QString>
#include <array>

class TCalendrier;

// Registers the factory that gives every TCalendrier its table interface,
// which follows the grid's current cell. Installed once, at start.
void InstallMonthGridAccessibility();

// The name a cell reads as; empty for a cell the grid leaves blank.
QString MonthCellName(const TCalendrier& grid, int col, int row);
// What a day cell offers: the keys that open it in the day editor; empty
// for any other cell.
QString MonthCellDescription(const TCalendrier& grid, int col, int row);

class MonthGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit MonthGridAccessible(TCalendrier* grid);
    ~MonthGridAccessible() override;

    TCalendrier* grid() const;

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::Role role() const override;
    QString text(QAccessible::Text type) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // Whether the month shown changed since the last call (its cells then
    // are other days).
    bool takeMonthChange();

  private:
    static constexpr int kCols = 8;
    static constexpr int kRows = 7;
    // The cell's interface whether or not it is blank; created on first use.
    QAccessibleInterface* cellInterface(int row, int column) const;

    mutable std::array<QAccessible::Id, kCols * kRows> cells_{};
    int shownMonth_ = -1;
};
