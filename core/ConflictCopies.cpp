#include "core/ConflictCopies.h"

#include <algorithm>

#include "core/AgendaError.h"
#include "core/AgendaFile.h"
#include "core/AgendaRecord.h"
#include "core/AsciiCase.h"
#include "core/FileSystem.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return lower;
}

}  // namespace

bool IsConflictCopyName(const std::filesystem::path& dataFile, std::string_view name) {
    const std::string stem = Lower(dataFile.stem().string());
    const std::string extension = Lower(dataFile.extension().string());
    const std::string lower = Lower(name);
    if (lower == Lower(dataFile.filename().string())) return false;
    if (lower.size() <= stem.size() + extension.size()) return false;
    if (lower.compare(0, stem.size(), stem) != 0) return false;
    if (lower.compare(lower.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    // "calepinette (conflict).dat" is another file's copy.
    if (std::string_view(" .-_(").find(lower[stem.size()]) == std::string_view::npos) return false;
    const std::string_view middle =
        std::string_view(lower).substr(stem.size(), lower.size() - stem.size() - extension.size());
    return middle.find("conflict") != std::string_view::npos ||
           middle.find("conflit") != std::string_view::npos;
}

void ForEachConflictCopy(
    const std::filesystem::path& file,
    const std::function<bool(const std::filesystem::path&)>& known,
    const std::function<void(const std::filesystem::path&, std::string)>& take) {
    const std::filesystem::path folder = FolderOf(file);
    std::vector<std::string> names = RegularFilesIn(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!IsConflictCopyName(file, name)) continue;
        const std::filesystem::path copy = folder / name;
        if (known && known(copy)) continue;
        std::optional<std::string> bytes;
        try {
            bytes = ReadFileIfPresent(copy);
        } catch (const AgendaError&) {
            continue;
        }
        if (bytes) take(copy, std::move(*bytes));
    }
}

std::optional<std::vector<std::string>> ConflictCopyRecords(std::string_view bytes) {
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> records = SplitAgendaText(bytes);
    std::erase_if(records, [](const std::string& line) { return !HasDayKeyShape(line); });
    if (records.empty()) return std::nullopt;
    return records;
}

void MergeRecords(AgendaList& lines, const std::vector<std::string>& records) {
    for (const std::string& record : records) {
        if (Acknowledged(record)) {
            // The alarm was dealt with on one machine: it stays dealt with.
            lines.removeEqual(WithDoneFlag(record, ' '));
        } else if (DoneFlag(record) == " " && lines.contains(WithDoneFlag(record, 'V'))) {
            continue;
        }
        lines.add(record);
    }
}
