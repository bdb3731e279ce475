#include "core/AgendaFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

std::filesystem::path AgendaFile(const std::filesystem::path& executable) {
    const std::string extension = executable.filename().extension().string();
    std::string text = executable.string();
    if (extension.size() == 4) {  // "." and three characters
        text.replace(text.size() - 3, 3, "dat");
    } else {
        text += ".dat";
    }
    return text;
}

std::string ApplicationTitle(const std::filesystem::path& executable) {
    std::string title = executable.filename().string();
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c < 0x80) title[i] = static_cast<char>(std::tolower(c));
    }
    return title;
}

namespace {

// The first `byte` in [from, end), or end.
const char* Find(const char* from, const char* end, char byte) {
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

}  // namespace

std::vector<std::string> SplitAgendaText(std::string_view bytes) {
    std::vector<std::string> lines;
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    const char* const end = bytes.data() + bytes.size();
    // One allocation for the line table: a big file must not move its lines
    // again and again while the table grows.
    std::size_t breaks = 1;
    for (const char* at = Find(bytes.data(), end, '\n'); at != end; at = Find(at + 1, end, '\n'))
        ++breaks;
    lines.reserve(breaks);
    // memchr finds the next CR and the next LF; each is looked for again
    // only once the cut has passed it.
    const char* start = bytes.data();
    const char* cr = Find(start, end, '\r');
    const char* lf = Find(start, end, '\n');
    while (start != end) {
        if (cr < start) cr = Find(start, end, '\r');
        if (lf < start) lf = Find(start, end, '\n');
        const char* at = std::min(cr, lf);
        lines.emplace_back(start, static_cast<std::size_t>(at - start));
        if (at == end) break;  // last line without a break
        start = at + 1;
        if (*at == '\r' && start != end && *start == '\n') ++start;  // CR LF is one end
    }
    return lines;
}

std::string JoinAgendaText(const AgendaList& lines) {
    std::size_t total = 0;
    for (const std::string& line : lines) total += line.size() + 2;
    std::string text;
    text.reserve(total);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void LoadAgendaText(AgendaList& lines, std::string bytes) {
    std::vector<std::string> split = SplitAgendaText(bytes);
    std::string().swap(bytes);  // the file's copy is not needed while ordering
    lines.addAll(std::move(split));
}
