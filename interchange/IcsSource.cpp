#include "interchange/IcsSource.h"

#include <algorithm>
#include <vector>

#include "core/AgendaError.h"
#include "core/AsciiCase.h"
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
                          " Mo) : un calendrier iCalendar de plus de " +
                          std::to_string(kMaxIcsBytes / (1024 * 1024)) + " Mo n'est pas lu.");
    }
    std::string bytes = ReadWholeFile(file);
    if (bytes.size() > kMaxIcsBytes) {  // grew since the check
        throw AgendaError("Le fichier " + Quoted(name) + " est trop gros.");
    }
    return bytes;
}

IcalComponentPtr ParseCalendar(std::string_view bytes, const std::string& name) {
    const std::string_view text = Trimmed(bytes);
    if (!StartsWithIgnoringAsciiCase(text, "BEGIN:VCALENDAR")) {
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
