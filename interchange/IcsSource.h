#pragma once
// An .ics file read and parsed, or refused with a French message
// (AgendaError) before anything is planned.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/IcalPointers.h"

// Bigger files (64 Mio, 67 108 864 octets) are refused before being read: no
// invitation or calendar export comes near it, and the file is held in memory.
constexpr std::uintmax_t kMaxIcsBytes = 64u * 1024u * 1024u;

// The file's bytes. Throws when it is no regular file, too big or unreadable.
std::string ReadIcsFile(const std::filesystem::path& file);

// The bytes as UTF-8 text: as they are when they are valid UTF-8, else read
// as Windows-1252 into `storage` (`fromWindows1252` then says so), so that no
// letter is dropped. Throws for UTF-16, which is refused with its name.
std::string_view Utf8Text(std::string_view bytes, const std::string& name, std::string& storage,
                          bool& fromWindows1252);

// One VCALENDAR of a file: its own lines and time zones, parsed (no events),
// and the text of each of its events, in the file's order.
struct CalendarPart {
    IcalComponentPtr frame;
    std::vector<std::string_view> events;  // BEGIN:VEVENT to END:VEVENT
};

struct CalendarText {
    std::vector<CalendarPart> calendars;
    std::vector<std::string> strays;  // summaries of events outside any VCALENDAR
};

// The calendars of the text, which the result's views point into. Throws
// when the text is not iCalendar, is cut short or holds no event. `name` is
// how the messages call the file.
CalendarText SplitCalendar(std::string_view text, const std::string& name);

// A property the import reads (its summary, its rule...) longer than this is
// not handed to libical, which would hold it several times over: the event
// gets kTooLongProperty with the property's name in its place.
constexpr std::size_t kMaxPropertyBytes = 64 * 1024;
constexpr std::string_view kTooLongProperty = "X-CALEPIN-TOO-LONG";
// The side-file line of the series an exported event is (UTF-8).
constexpr std::string_view kSeriesProperty = "X-CALEPIN-SERIES";

// An event's text parsed on its own (`buffer` is reused from one to the
// next), without the properties the import does not read; null when
// libical finds no VEVENT there.
IcalComponentPtr ParseEvent(std::string_view text, std::string& buffer);
