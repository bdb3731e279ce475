// Lines to rows and back, on an editor that is never shown.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/AgendaLines.h"
#include "tests/support/TestLists.h"
#include "ui/DayEditorRecords.h"
#include "ui/TFormJour.h"

namespace {

const TDateTime kDay = BuildDate(2026, 12, 15);

// Rows that hold something, by row number, as "flag|action"; added rows
// after 24H as "hour|flag|action".
std::map<int, std::string> FilledRows(const TFormJour& editor) {
    std::map<int, std::string> rows;
    for (int row = 1; row < editor.rowCount(); ++row) {
        std::string cells = editor.cellBytes(TFormJour::kFlagCol, row) + "|" +
                            editor.cellBytes(TFormJour::kActionCol, row);
        if (editor.isAddedRow(row))
            cells = editor.cellBytes(TFormJour::kHourCol, row) + "|" + cells;
        if (cells != " |") rows[row] = cells;
    }
    return rows;
}

TEST(DayEditorRecords, FillPlacesEachLineByItsHourAndTheRestInAddedRows) {
    TFormJour editor;
    const Lines added =
        FillDayEditor(editor, kDay,
                      {"26/12/15 15h  R\xE9union", "26/12/15  8HV lev\xE9", "26/12/15 10H  avant",
                       "26/12/15 10H  apr\xE8s", "26/12/15  6H  t\xF4t", "26/12/15 25H  tard",
                       "26/12/15 17H  \t ", "26/12/15 1"});
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("mardi 15 décembre 2026"));
    EXPECT_EQ(editor.cell(TFormJour::kHourCol, 0), QStringLiteral("Heure"));
    EXPECT_EQ(editor.cell(TFormJour::kActionCol, 0), QStringLiteral("Action à réaliser"));
    EXPECT_EQ(editor.cell(TFormJour::kHourCol, 1), QStringLiteral(" 7H"));
    EXPECT_EQ(editor.cell(TFormJour::kHourCol, 18), QStringLiteral("24H"));
    // Added rows, in list order: the earlier line of a shared hour, hours
    // without a row, lines without action text or too short for an hour.
    const std::map<int, std::string> expected = {
        {2, "V|lev\xE9"},     {4, " |apr\xE8s"},  {9, " |R\xE9union"}, {19, "10H| |avant"},
        {20, " 6H| |t\xF4t"}, {21, "25H| |tard"}, {22, "17H| |\t "},   {23, "1| |"}};
    EXPECT_EQ(FilledRows(editor), expected);
    EXPECT_EQ(editor.rowCount(), 24);
    EXPECT_EQ(added, (Lines{"26/12/15 10H  avant", "26/12/15  6H  t\xF4t", "26/12/15 25H  tard",
                            "26/12/15 17H  \t ", "26/12/15 1"}));
}

TEST(DayEditorRecords, WriteBackTurnsRowsIntoLinesAndKeepsUntouchedAddedLines) {
    TFormJour editor;
    const Lines added =
        FillDayEditor(editor, kDay,
                      {"26/12/15  8H  gard\xE9", "26/12/15  9HV acquitt\xE9", "26/12/15 25H  tard",
                       "26/12/15x 6H  tel quel", "26/12/15 17H", "26/12/15 9", "26/12/15 1",
                       "26/12/15 26H  vid\xE9"});
    editor.setCellBytes(TFormJour::kActionCol, 3, "  ");  // emptied to blanks: the line goes
    editor.setCellBytes(TFormJour::kActionCol, 9, "Caf\xE9 ");
    editor.setCellBytes(TFormJour::kFlagCol, 9, "V");
    const int row9 = 19 + 3;  // the added rows follow the list's order
    ASSERT_EQ(editor.cell(TFormJour::kHourCol, row9), QStringLiteral("9"));
    editor.setCellBytes(TFormJour::kFlagCol, row9, "V");  // too short: padded to carry the flag
    editor.clearRow(row9 + 1);                            // no text, cleared: goes
    editor.setCellBytes(TFormJour::kActionCol, row9 + 2, "");  // text emptied: goes

    AgendaList lines("fr");
    lines.add("26/12/14 15H  la veille");
    for (const std::string& line : WriteDayEditorBack(editor, kDay, added)) lines.add(line);
    EXPECT_EQ(
        Sorted(ListLines(lines)),
        Sorted({"26/12/14 15H  la veille", "26/12/15  8H  gard\xE9", "26/12/15 15HV Caf\xE9 ",
                "26/12/15 25H  tard", "26/12/15x 6H  tel quel", "26/12/15 17H", "26/12/15 9  V "}));
}

}  // namespace
