#include "interchange/IcsSource.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/AgendaError.h"
#include "core/AsciiCase.h"
#include "core/Encoding.h"
#include "core/FileSystem.h"

namespace {

std::string Quoted(const std::string& name) { return "\u00ab " + name + " \u00bb"; }

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The last line of a whole calendar; anything else at the end means the file
// was cut short (a download or a copy that stopped).
bool EndsWithCalendarEnd(std::string_view text) {
    const std::size_t lineStart = text.find_last_of("\r\n");
    const std::string_view last =
        lineStart == std::string_view::npos ? text : text.substr(lineStart + 1);
    return last.size() == 13 && StartsWithIgnoringAsciiCase(last, "END:VCALENDAR");
}

// Real zones change their offsets at most a few times a year. libical expands
// a zone's rules up to every year it converts, so a rule every second would
// take all memory; such a definition is dropped, and its TZID then read as
// libical's own zone of that name or as local time.
void DropImplausibleZones(icalcomponent* calendar) {
    std::vector<icalcomponent*> dropped;
    for (icalcomponent* zone =
             icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
         zone != nullptr;
         zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        bool plausible = true;
        for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT);
             part != nullptr && plausible;
             part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
            for (icalproperty* rule = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY);
                 rule != nullptr;
                 rule = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
                if (icalproperty_get_rrule(rule).freq != ICAL_YEARLY_RECURRENCE) plausible = false;
            }
        }
        if (!plausible) dropped.push_back(zone);
    }
    for (icalcomponent* zone : dropped) {
        icalcomponent_remove_component(calendar, zone);
        icalcomponent_free(zone);
    }
}

// Lines of the text, each without its line end.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}
    // The next line and where it starts; false at the end.
    bool next(std::string_view& line, std::size_t& start) {
        if (at_ >= text_.size()) return false;
        start = at_;
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(at_, end - at_);
        if (line.ends_with('\r')) line.remove_suffix(1);
        at_ = end + 1;
        return true;
    }
    std::size_t position() const { return std::min(at_, text_.size()); }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The component a BEGIN: or END: line names, or nothing.
std::string_view Named(std::string_view line, std::string_view keyword) {
    if (!StartsWithIgnoringAsciiCase(line, keyword)) return {};
    std::string_view name = line.substr(keyword.size());
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    return name;
}

bool Is(std::string_view name, std::string_view wanted) {
    return EqualIgnoringAsciiCase(name, wanted);
}

// Whether a content line is a property the import reads.
bool IsRead(std::string_view line) {
    static constexpr std::string_view kRead[] = {
        "DTSTART", "DTEND", "DURATION", "SUMMARY", "LOCATION",      "STATUS",
        "UID",     "RRULE", "RDATE",    "EXDATE",  "RECURRENCE-ID", kSeriesProperty};
    const std::string_view name = line.substr(0, line.find_first_of(";:"));
    return std::any_of(std::begin(kRead), std::end(kRead),
                       [&](std::string_view read) { return Is(name, read); });
}

// Whether ICU reads the bytes as UTF-8. A byte below 0x80 is always a
// character of its own, so each stretch of other bytes is read alone: ICU
// then sees only those, a few per line, not the whole file.
bool IsUtf8(std::string_view bytes) {
    const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::uint64_t word = 0;
        if (bytes.size() - at >= sizeof word) {
            std::memcpy(&word, bytes.data() + at, sizeof word);
            if ((word & kHighBits) == 0) {
                at += sizeof word;
                continue;
            }
        }
        if (isAscii(bytes[at])) {
            ++at;
            continue;
        }
        const std::size_t end = static_cast<std::size_t>(
            std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), isAscii) -
            bytes.begin());
        // A count of the UTF-16 it would make, which fails on the first
        // byte that is not UTF-8.
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        u_strFromUTF8(nullptr, 0, &length, bytes.data() + at, static_cast<int32_t>(end - at),
                      &status);
        if (status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_CHAR_FOUND) return false;
        at = end;
    }
    return true;
}

IcalComponentPtr ParsedFrame(const std::string& frame, const std::string& name) {
    IcalComponentPtr calendar(icalparser_parse_string(frame.c_str()));
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT) {
        throw AgendaError("Le fichier " + Quoted(name) +
                          " n'est pas un calendrier iCalendar lisible.");
    }
    DropImplausibleZones(calendar.get());
    return calendar;
}

}  // namespace

std::string ReadIcsFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const FileStamp stamp = StampOf(file);
    if (!stamp.present) {
        std::error_code error;
        if (!std::filesystem::exists(file, error)) {
            throw AgendaError("Le fichier " + Quoted(name) + " est introuvable.");
        }
        throw AgendaError("Le fichier " + Quoted(name) + " n'est pas un fichier ordinaire.");
    }
    if (stamp.size > kMaxIcsBytes) {
        throw AgendaError("Le fichier " + Quoted(name) + " est trop gros (" +
                          std::to_string(stamp.size / (1024 * 1024)) +
                          " Mio) : un calendrier iCalendar de plus de " +
                          std::to_string(kMaxIcsBytes / (1024 * 1024)) + " Mio (" +
                          std::to_string(kMaxIcsBytes) + " octets) n'est pas lu.");
    }
    std::string bytes = ReadWholeFile(file);
    if (bytes.size() > kMaxIcsBytes) {  // grew since the check
        throw AgendaError("Le fichier " + Quoted(name) + " est trop gros.");
    }
    return bytes;
}

std::string_view Utf8Text(std::string_view bytes, const std::string& name, std::string& storage,
                          bool& fromWindows1252) {
    fromWindows1252 = false;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        throw AgendaError("Le fichier " + Quoted(name) +
                          " est en UTF-16, que l'import ne lit pas : enregistrez-le en UTF-8.");
    }
    if (IsUtf8(bytes)) return bytes;
    // Its text goes back into the agenda as Windows-1252: every byte comes back.
    storage = Cp1252ToUtf8(bytes, UndefinedBytes::Kept);
    fromWindows1252 = true;
    return storage;
}

CalendarText SplitCalendar(std::string_view bytes, const std::string& name) {
    const std::string_view text = Trimmed(bytes);
    if (!StartsWithIgnoringAsciiCase(text, "BEGIN:VCALENDAR")) {
        throw AgendaError("Le fichier " + Quoted(name) +
                          " n'est pas un calendrier iCalendar (.ics).");
    }
    if (!EndsWithCalendarEnd(text)) {
        throw AgendaError("Le fichier " + Quoted(name) +
                          " est incomplet : il s'arrête avant la fin du calendrier.");
    }
    // One pass over the lines: each calendar's own lines and zones go into
    // its frame, each event is kept as a view of the text, parsed later on
    // its own, so that libical never holds the whole file as a tree.
    CalendarText result;
    std::vector<std::string_view> events;
    std::string frame;
    int depth = 0;        // components open, the calendar included
    int eventDepth = -1;  // the depth an event opened at, or -1
    std::size_t eventStart = 0;
    std::string buffer;
    Lines lines(text);
    std::string_view line;
    std::size_t start = 0;
    while (lines.next(line, start)) {
        const std::string_view begins = Named(line, "BEGIN:");
        const std::string_view ends = Named(line, "END:");
        if (eventDepth >= 0) {  // inside an event, its own components too
            if (!begins.empty()) ++depth;
            if (!ends.empty() && --depth == eventDepth) {
                const std::string_view event =
                    text.substr(eventStart, lines.position() - eventStart);
                if (eventDepth == 0) {  // outside any calendar
                    const IcalComponentPtr stray = ParseEvent(event, buffer);
                    const char* summary = stray ? icalcomponent_get_summary(stray.get()) : nullptr;
                    result.strays.emplace_back(summary == nullptr ? "(sans titre)" : summary);
                } else {
                    events.push_back(event);
                }
                eventDepth = -1;
            }
            continue;
        }
        if (depth <= 1 && Is(begins, "VEVENT")) {
            eventDepth = depth++;
            eventStart = start;
            continue;
        }
        if (depth == 0) {
            if (Is(begins, "VCALENDAR")) {
                depth = 1;
                frame.assign(line);
                frame += "\r\n";
            }
            continue;  // anything else between calendars is not iCalendar
        }
        frame.append(line);
        frame += "\r\n";
        if (!begins.empty()) ++depth;
        if (!ends.empty() && --depth == 0) {
            result.calendars.push_back({ParsedFrame(frame, name), std::move(events)});
            events.clear();
        }
    }
    if (depth != 0) {  // a component left open swallowed the calendar's end
        throw AgendaError("Le fichier " + Quoted(name) +
                          " est incomplet : il s'arrête avant la fin du calendrier.");
    }
    std::size_t total = 0;
    for (const CalendarPart& part : result.calendars) total += part.events.size();
    if (total == 0 && result.strays.empty()) {
        throw AgendaError("Le fichier " + Quoted(name) + " ne contient aucun rendez-vous.");
    }
    return result;
}

IcalComponentPtr ParseEvent(std::string_view text, std::string& buffer) {
    // The event's own lines only, and of those only the properties the import
    // reads: its alarms and other inner components, descriptions and
    // attachments are not imported, and parsing them is most of the work (and
    // of the memory) on an export.
    buffer.clear();
    int depth = 0;
    bool keep = false;         // whether the property a folded line continues is kept
    std::size_t property = 0;  // where the property kept last starts in `buffer`
    Lines lines(text);
    std::string_view line;
    std::size_t start = 0;
    while (lines.next(line, start)) {
        const bool folded = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        if (!folded) {
            const bool begins = StartsWithIgnoringAsciiCase(line, "BEGIN:");
            if (begins) ++depth;
            keep =
                depth <= 1 && (begins || StartsWithIgnoringAsciiCase(line, "END:") || IsRead(line));
            if (!begins && StartsWithIgnoringAsciiCase(line, "END:")) --depth;
            property = buffer.size();
        }
        if (!keep) continue;
        if (buffer.size() - property + line.size() > kMaxPropertyBytes) {
            // Only its name is kept, for the import to say why it leaves the event out.
            const std::string_view head = std::string_view(buffer).substr(property);
            const std::string name(head.substr(0, head.find_first_of(";:")));
            buffer.resize(property);
            buffer += std::string(kTooLongProperty) + ":" + name + "\r\n";
            keep = false;
            continue;
        }
        buffer.append(line);
        buffer += "\r\n";
    }
    IcalComponentPtr event(icalparser_parse_string(buffer.c_str()));
    if (event && icalcomponent_isa(event.get()) != ICAL_VEVENT_COMPONENT) event.reset();
    return event;
}
