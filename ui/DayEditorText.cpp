#include "DayEditorText.h"

#include <algorithm>

bool HoldsActionText(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20; });
}

bool HoldsActionText(std::string_view bytes) {
    return std::any_of(bytes.cbegin(), bytes.cend(),
                       [](char c) { return static_cast<unsigned char>(c) > 0x20; });
}
