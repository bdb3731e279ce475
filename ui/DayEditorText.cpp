/*
 * Finds whether a cell's text has a character above U+0020; empty text has none.
 */
#include "ui/DayEditorText.h"

#include <algorithm>

bool HoldsActionText(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20; });
}
