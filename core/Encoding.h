#pragma once
// Windows-1252 <-> UTF-8 at the window boundary; the file keeps its bytes.

#include <string>
#include <string_view>

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters Windows-1252 cannot hold become "?".
std::string Utf8ToCp1252(std::string_view text);
