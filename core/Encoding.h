#pragma once
// Windows-1252 <-> UTF-8 at the window boundary; the file keeps its bytes.

#include <string>
#include <string_view>

// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// read as the C1 controls of the same value.
enum class UndefinedBytes {
    Replaced,  // by U+FFFD, for text shown or written out: nothing can show a control
    Kept,      // as the controls, which Utf8ToCp1252 turns back into the same bytes
};

// Read a piece at a time, so that a big file never exists whole in UTF-16 too.
std::string Cp1252ToUtf8(std::string_view bytes,
                         UndefinedBytes undefined = UndefinedBytes::Replaced);
// Characters Windows-1252 cannot hold become "?".
std::string Utf8ToCp1252(std::string_view text);
