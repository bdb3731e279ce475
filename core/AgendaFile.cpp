#include "AgendaFile.h"

#include <algorithm>
#include <cctype>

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

std::vector<std::string> SplitAgendaText(std::string_view bytes) {
    std::vector<std::string> lines;
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    // One allocation for the line table: a big file must not move its lines
    // again and again while the table grows.
    lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    const char* const end = bytes.data() + bytes.size();
    const char* start = bytes.data();
    const char* at = start;
    while (at != end) {
        if (*at != '\r' && *at != '\n') {
            ++at;
            continue;
        }
        lines.emplace_back(start, at);
        if (*at == '\r' && at + 1 != end && at[1] == '\n') ++at;  // CR LF is one end
        start = ++at;
    }
    if (start != end) lines.emplace_back(start, end);  // last line without a break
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
