#pragma once
// Reading a typed number the way the change-year box expects it.

#include <QString>
#include <cstdint>
#include <optional>

// A signed 32-bit integer: leading blanks, an optional sign, then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X"; the whole
// rest must be the number. Nothing for an empty text, any other character or
// a value outside the 32-bit range.
std::optional<std::int32_t> ReadInteger(const QString& text);
