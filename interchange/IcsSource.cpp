#include "interchange/IcsSource.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <unicode/ustring.h>

#include "core/AgendaError.h"
#include "core/Encoding.h"
#include "core/FileSystem.h"

namespace {

std::string Quoted(const std::string& name) { return "\u00ab " + name + " \u00bb"; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           });
}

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
    return last.size() == 13 && StartsWithNoCase(last, "END:VCALENDAR");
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
    // A count of the UTF-16 it would make, which fails on the first byte
    // that is not UTF-8.
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_CHAR_FOUND) return bytes;
    storage = Cp1252ToUtf8(bytes);
    fromWindows1252 = true;
    return storage;
}

IcalComponentPtr ParseCalendar(std::string_view bytes, const std::string& name,
                               std::vector<std::string>& strays) {
    const std::string_view text = Trimmed(bytes);
    if (!StartsWithNoCase(text, "BEGIN:VCALENDAR")) {
        throw AgendaError("Le fichier " + Quoted(name) +
                          " n'est pas un calendrier iCalendar (.ics).");
    }
    if (!EndsWithCalendarEnd(text)) {
        throw AgendaError("Le fichier " + Quoted(name) +
                          " est incomplet : il s'arrête avant la fin du calendrier.");
    }
    // libical wants a terminated string and keeps nothing of it.
    const std::string terminated(text);
    IcalComponentPtr root(icalparser_parse_string(terminated.c_str()));
    if (root && icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        // Several calendars in one file: their components go into the first.
        icalcomponent* first =
            icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
        if (first != nullptr) {
            for (icalcomponent* event =
                     icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
                 event != nullptr;
                 event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
                const char* summary = icalcomponent_get_summary(event);
                strays.emplace_back(summary == nullptr ? "(sans titre)" : summary);
            }
            icalcomponent_remove_component(root.get(), first);
            while (icalcomponent* other =
                       icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
                icalcomponent_remove_component(root.get(), other);
                icalcomponent_merge_component(first, other);  // frees `other`
            }
            root.reset(first);
        }
    }
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        throw AgendaError("Le fichier " + Quoted(name) +
                          " n'est pas un calendrier iCalendar lisible.");
    }
    if (icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT) == nullptr) {
        throw AgendaError("Le fichier " + Quoted(name) + " ne contient aucun rendez-vous.");
    }
    DropImplausibleZones(root.get());
    return root;
}
