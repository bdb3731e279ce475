#pragma once
// The day editor's columns: acknowledge flag, hour, action text (the only
// editable one). Shared by the editor and the items its cells are made of.

struct DayEditorColumns {
    static constexpr int kFlagCol = 0;
    static constexpr int kHourCol = 1;
    static constexpr int kActionCol = 2;
};
