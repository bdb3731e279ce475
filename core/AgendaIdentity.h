#pragma once
// One name per agenda file, whatever path reaches it. The lock file and the
// running copy's bus name are made from it, and other running copies (older
// builds too) find those by it: for a given file it never changes.

#include <filesystem>
#include <string>

// Sixteen lowercase hex digits: the stable hash of the file's real path
// (absolute, links and "." and ".." resolved as far as the path exists), or
// of the path as given when that cannot be had.
std::string AgendaIdentity(const std::filesystem::path& file);
