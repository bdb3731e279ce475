#pragma once
// What this machine last saw of each record it keeps in step with the sync
// folder: the item's UID and file, the record's day and hour, and the hash of
// the record's sync form on each side as last written or read. A record
// changed at the same day and hour keeps its UID through it.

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
