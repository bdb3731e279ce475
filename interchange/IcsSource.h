#pragma once
// An .ics file read and parsed, or refused with a French message
// (AgendaError) before anything is planned.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "interchange/IcalPointers.h"

// Bigger files are refused before being read: no invitation or calendar
// export comes near it, and the whole file is held in memory.
constexpr std::uintmax_t kMaxIcsBytes = 64u * 1024u * 1024u;

// The file's bytes. Throws when it is no regular file, too big or unreadable.
std::string ReadIcsFile(const std::filesystem::path& file);

// The VCALENDAR of the bytes, holding at least one VEVENT. Throws when the
// bytes are not iCalendar, are cut short or hold no event. `name` is how the
// messages call the file.
IcalComponentPtr ParseCalendar(std::string_view bytes, const std::string& name);
