#pragma once
// Conflict copies: when two machines change the data file before hearing from
// each other, a sync engine keeps one version as the file and the other beside
// it under a name of its own. Their records are merged back into the list.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AgendaLines.h"

// The subfolder beside the data file that merged copies are moved into.
inline constexpr const char* kMergedCopiesFolder = "conflits-fusionnes";

// Whether a file name in the data file's folder is a sync engine's conflict
// copy of it, compared without case: the data file's stem followed by a blank,
// dot, dash, underscore or bracket, "conflict" or "conflit" after it, and the
// data file's extension at the end (calepin.sync-conflict-*.dat,
// "calepin (conflicted copy ...).dat", "calepin (Jean's conflicted copy ...).dat").
bool IsConflictCopyName(const std::filesystem::path& dataFile, std::string_view name);

// Each conflict copy beside `file` not yet `known`, in name order, handed to
// `take` with its bytes. A copy the user cannot read, or gone meanwhile, is
// skipped: it is no reason to refuse a save, and stays where it is.
void ForEachConflictCopy(
    const std::filesystem::path& file,
    const std::function<bool(const std::filesystem::path&)>& known,
    const std::function<void(const std::filesystem::path&, std::string)>& take);

// The record lines of a conflict copy's text, read as the data file is; lines
// without a day key are left out. Nothing when the text is no agenda: it holds
// a NUL byte, or no record at all.
std::optional<std::vector<std::string>> ConflictCopyRecords(std::string_view bytes);

// Adds the records to the list, record by record under its uniqueness rule;
// of the same record acknowledged on one side only, the acknowledged one stays.
void MergeRecords(AgendaList& lines, const std::vector<std::string>& records);
