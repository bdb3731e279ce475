// The day editor as a screen reader reads it: its caption and its rows.
#include <gtest/gtest.h>

#include <QAccessible>

#include "ui/DayEditorGrid.h"
#include "ui/DayEditorRecords.h"
#include "ui/TFormJour.h"

namespace {

TEST(DayEditorAccessible, RowsReadAsHourFlagAndActionUnderTheLongDate) {
    TFormJour editor;
    FillDayEditor(editor, BuildDate(2026, 12, 15),
                  {"26/12/15  9HV Dentiste", "26/12/15 15H  <i>R\xE9union</i> & budget"});
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&editor);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("mardi 15 décembre 2026"));

    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(editor.StringGrid1);
    ASSERT_NE(grid, nullptr);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    // Table rows count from 7H; the action cell reads the whole row.
    const auto name = [&](int row, int col) {
        QAccessibleInterface* cell = table->cellAt(row, col);
        return cell != nullptr ? cell->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(name(2, TFormJour::kActionCol), QStringLiteral("9H, acquitté, Dentiste"));
    EXPECT_EQ(name(8, TFormJour::kActionCol), QStringLiteral("15H, <i>Réunion</i> & budget"));
    EXPECT_EQ(name(0, TFormJour::kActionCol), QStringLiteral("7H"));
    EXPECT_EQ(name(2, TFormJour::kHourCol), QStringLiteral("9H"));
    EXPECT_EQ(name(2, TFormJour::kFlagCol), QStringLiteral("acquitté"));
    EXPECT_EQ(name(8, TFormJour::kFlagCol), QStringLiteral("non acquitté"));

    // The names follow what the cells hold now.
    editor.setCell(TFormJour::kFlagCol, 9, QStringLiteral(" "));
    editor.setCell(TFormJour::kActionCol, 1, QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(name(0, TFormJour::kActionCol), QStringLiteral("7H, Café"));
    editor.setCell(TFormJour::kFlagCol, 1, QStringLiteral("V"));
    EXPECT_EQ(name(0, TFormJour::kActionCol), QStringLiteral("7H, acquitté, Café"));
    // What the grid shows is untouched.
    EXPECT_EQ(editor.cell(TFormJour::kFlagCol, 1), QStringLiteral("V"));
    EXPECT_EQ(editor.cell(TFormJour::kHourCol, 1), QStringLiteral(" 7H"));
}

}  // namespace
