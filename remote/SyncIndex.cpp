#include "remote/SyncIndex.h"

#include <charconv>

#include "core/StableHash.h"

namespace {

constexpr std::string_view kHeader = "calepin-caldav-index 3";

std::optional<std::uint64_t> Hex(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string HexOf(std::uint64_t value) {
    char text[17];
    const auto result = std::to_chars(text, text + sizeof text, value, 16);
    return std::string(text, result.ptr);
}

}  // namespace

std::uint64_t FormHash(std::string_view form) { return StableHash(form); }

std::string_view RecordKey(std::string_view form) { return form.substr(0, 12); }

std::string WriteSyncIndex(const std::vector<SyncEntry>& entries) {
    std::string text(kHeader);
    text += '\n';
    text.reserve(entries.size() * 80);
    for (const SyncEntry& entry : entries) {
        text += entry.uid;
        text += '\t';
        text += entry.file;
        text += '\t';
        text += HexOf(entry.localHash);
        text += '\t';
        text += HexOf(entry.remoteHash);
        text += entry.sent ? "\tsent\t" : "\t-\t";
        text += entry.stamp.empty() ? "-" : entry.stamp;
        text += '\t';
        text += entry.key;
        text += '\n';
    }
    return text;
}

std::optional<std::vector<SyncEntry>> ReadSyncIndex(std::string_view text) {
    const std::size_t first = text.find('\n');
    if (text.substr(0, first) != kHeader) return std::nullopt;
    std::vector<SyncEntry> entries;
    std::size_t at = first == std::string_view::npos ? text.size() : first + 1;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        std::string_view fields[7];
        std::size_t count = 0;
        while (count < 6) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos) break;
            fields[count++] = line.substr(0, tab);
            line.remove_prefix(tab + 1);
        }
        if (count != 6) continue;
        fields[6] = line;
        const std::optional<std::uint64_t> local = Hex(fields[2]);
        const std::optional<std::uint64_t> remote = Hex(fields[3]);
        if (!local || !remote || fields[0].empty() || fields[1].empty()) continue;
        entries.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[6]),
                           *local, *remote, fields[4] == "sent",
                           fields[5] == "-" ? std::string() : std::string(fields[5])});
    }
    return entries;
}
