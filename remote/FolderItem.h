#pragma once
// One item of the sync folder as a step sees it.

#include <optional>
#include <string>

#include "remote/SeriesItems.h"
#include "remote/VdirEvent.h"

struct FolderItem {
    std::string file;
    // None when the file could not be read as an item: it is left alone.
    std::optional<ItemReading> reading;
    // Not read: its file is as the index says it was when last read.
    bool asIndexed = false;
    // A repeated event read as a series; none for anything else.
    std::optional<SeriesReading> series = std::nullopt;
};
