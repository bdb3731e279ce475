#pragma once
// What this machine last saw of each record it keeps in step with the sync
// folder: the item's UID and file, the record's day and hour, and the hash of
// the record's sync form on each side as last written or read. A record
// changed at the same day and hour keeps its UID through it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SyncEntry {
    std::string uid;
    std::string file;              // the item's name in the folder
    std::string key;               // "yy/mm/dd HHH": the record's day and hour
    std::uint64_t localHash = 0;   // of the data file's record
    std::uint64_t remoteHash = 0;  // of what the item said
    // Written into the folder since the last sync that got through: a server
    // change that sync brings over it is a conflict, not a change there only.
    bool sent = false;
    // The item file's size, modification time and inode when its reading
    // gave remoteHash; the same again after a restart spares reading it.
    std::string stamp;
    bool operator==(const SyncEntry&) const = default;
};

std::uint64_t FormHash(std::string_view form);
// The record key of a line or sync form: its first twelve characters.
std::string_view RecordKey(std::string_view form);

// One entry a line, tab-separated, after a first line that names the format.
std::string WriteSyncIndex(const std::vector<SyncEntry>& entries);
// Nothing when the text is no index of this format; lines that cannot be read
// are dropped (their records are then matched again by their text).
std::optional<std::vector<SyncEntry>> ReadSyncIndex(std::string_view text);

// What the index files are made of: hashes in hexadecimal, and lines of
// tab-separated fields below a first line that names the format.
std::string HexOfHash(std::uint64_t hash);
std::optional<std::uint64_t> HashOfHex(std::string_view text);
// Calls `line` with the N fields of each line after `header`: the first
// N - 1 end at a tab, the last takes the rest; a line with fewer tabs is
// passed over. False, with no call, when the first line is not `header`.
template <std::size_t N, typename Line>
bool ForEachIndexLine(std::string_view text, std::string_view header, Line&& line) {
    const std::size_t first = text.find('\n');
    if (text.substr(0, first) != header) return false;
    std::size_t at = first == std::string_view::npos ? text.size() : first + 1;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view rest = text.substr(at, end - at);
        at = end + 1;
        std::array<std::string_view, N> fields;
        std::size_t count = 0;
        while (count < N - 1) {
            const std::size_t tab = rest.find('\t');
            if (tab == std::string_view::npos) break;
            fields[count++] = rest.substr(0, tab);
            rest.remove_prefix(tab + 1);
        }
        if (count != N - 1) continue;
        fields[N - 1] = rest;
        line(fields);
    }
    return true;
}
