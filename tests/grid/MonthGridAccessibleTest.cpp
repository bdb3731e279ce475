// The month grid as a table to assistive technology: cell names, the cells
// left out, the current cell. (Events need a platform bridge: the bus test
// in tests/atspi checks them.)
#include <QAccessible>

#include "GridFixture.h"
#include "grid/MonthGridAccessible.h"

namespace {

class MonthGridAccessibleTest : public GridFixture {
  protected:
    void SetUp() override {
        GridFixture::SetUp();
        InstallMonthGridAccessibility();
        clock.set(2026, 12, 15, 8, 0);
        // Sorted under the list's collation: " 9H" before "15H".
        lines.add("26/12/15  9HV Dentiste");
        lines.add("26/12/15 15H  R\xe9union budget");
        lines.add("26/12/24 10H  <b>Cadeaux</b> & co");
        grid_ = makeGrid(BuildDate(2026, 12, 15));
        table_ = QAccessible::queryAccessibleInterface(grid_.get());
        ASSERT_NE(table_, nullptr);
        ASSERT_NE(table_->tableInterface(), nullptr);
    }
    QString cellName(int row, int col) {
        QAccessibleInterface* cell = table_->tableInterface()->cellAt(row, col);
        return cell != nullptr ? cell->text(QAccessible::Name) : QStringLiteral("<none>");
    }

    std::unique_ptr<TCalendrier> grid_;
    QAccessibleInterface* table_ = nullptr;
};

TEST_F(MonthGridAccessibleTest, CellsReadOnTheirOwn) {
    EXPECT_EQ(table_->role(), QAccessible::Table);
    EXPECT_EQ(table_->text(QAccessible::Name), "décembre 2026");
    EXPECT_EQ(table_->tableInterface()->rowCount(), 7);
    EXPECT_EQ(table_->tableInterface()->columnCount(), 8);
    // December 2026 starts on a Tuesday: row 1 holds the 1st to the 6th.
    const struct {
        int row, col;
        const char* name;
    } cases[] = {
        {0, 0, "lundi"},
        {0, 6, "dimanche"},
        {0, 7, "semaine"},
        {1, 0, "<none>"},
        {1, 1, "mardi 1 décembre 2026"},
        {1, 7, "semaine 49"},
        {3, 1,
         "mardi 15 décembre 2026, aujourd'hui, 2 rendez-vous : 9H Dentiste (acquitté) ; "
         "15H Réunion budget"},
        {4, 3, "jeudi 24 décembre 2026, 1 rendez-vous : 10H <b>Cadeaux</b> & co"},
        {4, 4, "vendredi 25 décembre 2026, férié"},
        {5, 3, "jeudi 31 décembre 2026"},
        {4, 7, "semaine 52"},
        // The row of the 28th to the 31st has no Friday in the month: no week number.
        {5, 7, "<none>"},
        {5, 4, "<none>"},
        {6, 0, "<none>"},
        {6, 7, "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cellName(c.row, c.col).toStdString(), c.name) << c.row << "," << c.col;
    }
    const QAccessibleInterface* header = table_->tableInterface()->cellAt(0, 2);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
}

TEST_F(MonthGridAccessibleTest, ChildrenAreTheNonBlankCellsInOrder) {
    // 7 weekday headers, the week header, 31 days and 4 week numbers.
    ASSERT_EQ(table_->childCount(), 43);
    int days = 0;
    for (int i = 0; i < table_->childCount(); ++i) {
        QAccessibleInterface* child = table_->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(table_->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), table_);
        EXPECT_FALSE(child->text(QAccessible::Name).isEmpty());
        if (child->text(QAccessible::Name).endsWith(" 2026") ||
            child->text(QAccessible::Name).contains(" 2026,")) {
            ++days;
        }
    }
    EXPECT_EQ(days, 31);
    // February 2026 fills exactly four rows: 28 days.
    grid_->setCalendardate(BuildDate(2026, 2, 1));
    EXPECT_EQ(table_->childCount(), 8 + 28 + 4);
    EXPECT_EQ(table_->text(QAccessible::Name), "février 2026");
}

TEST_F(MonthGridAccessibleTest, CurrentCellIsFocusedAndSelected) {
    activate(*grid_);
    QAccessibleInterface* focus = table_->focusChild();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->text(QAccessible::Name).startsWith("mardi 15 décembre 2026"));
    EXPECT_TRUE(focus->state().focused);
    EXPECT_TRUE(focus->state().selected);
    EXPECT_EQ(table_->tableInterface()->selectedCellCount(), 1);
    grid_->setSelection(NoSelection);
    EXPECT_EQ(table_->tableInterface()->selectedCellCount(), 0);
    EXPECT_EQ(table_->focusChild(), nullptr);
}

TEST_F(MonthGridAccessibleTest, DayCellsNameTheKeysThatOpenThem) {
    QAccessibleTableInterface* table = table_->tableInterface();
    // (2, 3): Wednesday 16 December; row 0 and column 7 are headers.
    EXPECT_EQ(table->cellAt(3, 2)->text(QAccessible::Description),
              "Entrée ou F2 : Inscrire/supprimer une action");
    EXPECT_EQ(table->cellAt(0, 2)->text(QAccessible::Description), "");
    EXPECT_EQ(table->cellAt(3, 7)->text(QAccessible::Description), "");
}

}  // namespace
