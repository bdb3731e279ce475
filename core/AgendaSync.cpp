#include "AgendaSync.h"

#include <algorithm>
#include <map>
#include <optional>

#include "AgendaFile.h"
#include "AtomicFile.h"

namespace fs = std::filesystem;

namespace {

// What this copy last saw of the file: its bytes' digest after it read or
// wrote them (none when it never read them, or could not), and the days it
// edited that are not in the file yet.
struct FileView {
    std::optional<FileDigest> digest;
    // Day key -> the lines that day had in the file this copy last knew,
    // taken at the first edit of that day since.
    std::map<std::string, std::vector<std::string>> unsaved;
};

FileView& ViewOf(const fs::path& file) {
    static std::map<std::string, FileView> views;
    return views[fs::absolute(file).lexically_normal().string()];
}

std::vector<std::string> Without(std::vector<std::string> lines,
                                 const std::vector<std::string>& removed) {
    std::erase_if(lines, [&](const std::string& line) {
        return std::find(removed.begin(), removed.end(), line) != removed.end();
    });
    return lines;
}

// Puts the file's present lines into `lines` and applies this copy's
// changes to each unsaved day: the lines it removed go, the lines it added
// come. Lines that another copy added or changed meanwhile stay.
void MergeInto(AgendaList& lines, const FileView& view, std::string_view fileBytes) {
    std::vector<std::string> removed, added;
    for (const auto& [dayKey, before] : view.unsaved) {
        std::vector<std::string> now = lines.linesOfDay(dayKey);
        for (const std::string& line : Without(before, now)) removed.push_back(line);
        for (std::string& line : Without(std::move(now), before)) added.push_back(std::move(line));
    }
    lines.clear();
    lines.addAll(SplitAgendaText(fileBytes));
    for (const std::string& line : removed) lines.removeExact(line);
    for (std::string& line : added) lines.add(std::move(line));
}

}  // namespace

void NoteAgendaFileRead(const fs::path& file, bool readable) {
    FileView& view = ViewOf(file);
    view = FileView{};
    RemoveStaleTemporaries(file);
    // What the loader got, not what the file holds now: another copy may
    // have written in between, and its lines must not be overwritten.
    if (readable) view.digest = LastReadDigest(file);
}

void SaveDayEdit(AgendaList& lines, const fs::path& file, TDateTime day,
                 const std::vector<std::string>& taken) {
    FileView& view = ViewOf(file);
    // Of several edits of a day between two saves, the first one's lines are
    // the ones the file holds.
    view.unsaved.try_emplace(DayKey(day), taken);

    AgendaFileLock lock(file);
    std::optional<std::string> fileBytes = ReadFileIfPresent(file);
    // A file that vanished since it was read is written anew from our list.
    if (!fileBytes || view.digest == DigestOf(*fileBytes)) {
        std::string bytes = JoinAgendaText(lines);
        ReplaceFileContents(file, bytes);
        view.digest = DigestOf(bytes);
        view.unsaved.clear();
        return;
    }
    std::vector<std::string> edited(lines.begin(), lines.end());
    try {
        MergeInto(lines, view, *fileBytes);
        std::string bytes = JoinAgendaText(lines);
        ReplaceFileContents(file, bytes);
        view.digest = DigestOf(bytes);
        view.unsaved.clear();
    } catch (...) {
        lines.clear();
        lines.addAll(std::move(edited));
        throw;
    }
}
