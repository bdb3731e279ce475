/*
 * Turns the list of sync entries into tab-separated text and back. Writing and reading share one
 * header and one order of seven columns, so a change to either must be made on both sides, along
 * with the count given to ForEachIndexLine. A different header makes the whole read fail, while a
 * line that cannot be read costs only its own entry.
 */
#include "remote/SyncIndex.h"

#include <charconv>

#include "core/StableHash.h"

namespace {

constexpr std::string_view kHeader = "calepin-caldav-index 3";

}  // namespace

// The whole text must be hexadecimal digits: "1f" gives 31, while "0x1f" stops at the x and gives
// nothing, as do an empty text and a value too big for 64 bits.
std::optional<std::uint64_t> HashOfHex(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string HexOfHash(std::uint64_t hash) {
    // 64 bits take at most 16 digits, so to_chars has room; it writes no closing NUL, hence the
    // end pointer.
    char text[17];
    const auto result = std::to_chars(text, text + sizeof text, hash, 16);
    return std::string(text, result.ptr);
}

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
        text += HexOfHash(entry.localHash);
        text += '\t';
        text += HexOfHash(entry.remoteHash);
        text += entry.sent ? "\tsent\t" : "\t-\t";
        // "-" stands for no stamp and reads back as empty.
        text += entry.stamp.empty() ? "-" : entry.stamp;
        text += '\t';
        text += entry.key;
        text += '\n';
    }
    return text;
}

std::optional<std::vector<SyncEntry>> ReadSyncIndex(std::string_view text) {
    std::vector<SyncEntry> entries;
    const bool read = ForEachIndexLine<7>(text, kHeader, [&entries](const auto& fields) {
        const std::optional<std::uint64_t> local = HashOfHex(fields[2]);
        const std::optional<std::uint64_t> remote = HashOfHex(fields[3]);
        if (!local || !remote || fields[0].empty() || fields[1].empty()) return;
        entries.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[6]),
                           *local, *remote, fields[4] == "sent",
                           fields[5] == "-" ? std::string() : std::string(fields[5])});
    });
    if (!read) return std::nullopt;
    return entries;
}
