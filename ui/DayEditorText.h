#pragma once
// What counts as a record's text in the day editor: anything once blanks and
// control characters are trimmed from both ends.

#include <QString>
#include <string_view>

bool HoldsActionText(const QString& text);
bool HoldsActionText(std::string_view bytes);
