// Lines to rows and back, on an editor that is never shown.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AgendaLines.h"
#include "DayEditorRecords.h"
#include "TFormJour.h"
#include "TestLists.h"

namespace {

const TDateTime kDay = BuildDate(2026, 12, 15);

// Rows that hold something, by row number, as "flag|action".
std::map<int, std::string> FilledRows(const TFormJour& editor) {
    std::map<int, std::string> rows;
    for (int row = 1; row < editor.RowCount(); ++row) {
        const std::string cells = editor.CellBytes(TFormJour::kFlagCol, row) + "|" +
                                  editor.CellBytes(TFormJour::kActionCol, row);
        if (cells != " |") rows[row] = cells;
    }
    return rows;
}

TEST(DayEditorRecords, FillSetsUpTheRowsAndPlacesEachLineByItsHour) {
    TFormJour editor;
    const Lines unshown =
        FillDayEditor(editor, kDay,
                      {"26/12/15 15h  R\xE9union", "26/12/15  8HV lev\xE9", "26/12/15 10H  avant",
                       "26/12/15 10H  apr\xE8s", "26/12/15  6H  t\xF4t", "26/12/15 25H  tard",
                       "26/12/15 17H  \t ", "26/12/15 1"});
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("mardi 15 décembre 2026"));
    EXPECT_EQ(editor.Cell(TFormJour::kHourCol, 0), QStringLiteral("Heure"));
    EXPECT_EQ(editor.Cell(TFormJour::kActionCol, 0), QStringLiteral("Action à réaliser"));
    EXPECT_EQ(editor.Cell(TFormJour::kHourCol, 1), QStringLiteral(" 7H"));
    EXPECT_EQ(editor.Cell(TFormJour::kHourCol, 18), QStringLiteral("24H"));
    const std::map<int, std::string> expected = {
        {2, "V|lev\xE9"}, {4, " |apr\xE8s"}, {9, " |R\xE9union"}};
    EXPECT_EQ(FilledRows(editor), expected);
    // What no row shows goes back as it was: the earlier line of a shared
    // hour, hours without a row, lines without action text.
    EXPECT_EQ(unshown, (Lines{"26/12/15 10H  avant", "26/12/15  6H  t\xF4t", "26/12/15 25H  tard",
                              "26/12/15 17H  \t ", "26/12/15 1"}));
}

TEST(DayEditorRecords, WriteBackTurnsRowsWithTextIntoLinesThenAddsTheUnshown) {
    TFormJour editor;
    const Lines unshown = FillDayEditor(
        editor, kDay,
        {"26/12/15  8H  gard\xE9", "26/12/15  9HV acquitt\xE9", "26/12/15 25H  tard"});
    editor.SetCellBytes(TFormJour::kActionCol, 3, "  ");  // emptied to blanks: the line goes
    editor.SetCellBytes(TFormJour::kActionCol, 9, "Caf\xE9 ");
    editor.SetCellBytes(TFormJour::kFlagCol, 9, "V");

    AgendaList lines("fr");
    lines.add("26/12/14 15H  la veille");
    WriteDayEditorBack(editor, kDay, unshown, lines);
    EXPECT_EQ(ListLines(lines), (Lines{"26/12/14 15H  la veille", "26/12/15  8H  gard\xE9",
                                       "26/12/15 15HV Caf\xE9 ", "26/12/15 25H  tard"}));
}

}  // namespace
