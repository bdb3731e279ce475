#pragma once
// The day editor's columns: acknowledge flag, hour, action text (the only
// editable one), and its rows. Shared by the editor, its table and the items
// its cells are made of.

struct DayEditorColumns {
    static constexpr int kFlagCol = 0;
    static constexpr int kHourCol = 1;
    static constexpr int kActionCol = 2;

    // The editor counts rows from its header (row 0); the table under it,
    // whose header stands apart, from the first hour. The one shift between.
    static constexpr int EditorRow(int tableRow) { return tableRow + 1; }
    static constexpr int TableRow(int editorRow) { return editorRow - 1; }
};
