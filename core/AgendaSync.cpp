#include "AgendaSync.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>

#include "AgendaError.h"
#include "AgendaFile.h"
#include "AtomicFile.h"

namespace fs = std::filesystem;

namespace {

// What this copy last saw of the file: its bytes' size and hash after it read
// or wrote them, and the days it edited that are not in the file yet.
struct FileView {
    bool known = false;    // false: never read, or unreadable at start
    bool present = false;  // the file existed then
    FileDigest digest;
    // Day key -> the lines that day had in the file this copy last knew,
    // taken at the first edit of that day since.
    std::map<std::string, std::vector<std::string>> unsaved;
};

FileView& ViewOf(const fs::path& file) {
    static std::map<std::string, FileView> views;
    return views[fs::absolute(file).lexically_normal().string()];
}

void Remember(FileView& view, bool present, FileDigest digest) {
    view.known = true;
    view.present = present;
    view.digest = digest;
}

bool SameAsRemembered(const FileView& view, std::string_view bytes) {
    return view.known && view.present && view.digest == DigestOf(bytes);
}

// The file's bytes, or nothing when there is no such regular file; throws
// the "Impossible d'ouvrir le fichier" error when it is there but unreadable.
std::optional<std::string> ReadIfPresent(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw FileOpenError(file, errno);
    }
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return ReadWholeFile(file);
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
    try {
        RemoveStaleTemporaries(file);
        if (!readable) return;
        // What the loader got, not what the file holds now: another copy may
        // have written in between, and its lines must not be overwritten.
        if (std::optional<FileDigest> loaded = LastReadDigest(file)) {
            Remember(view, true, *loaded);
            return;
        }
        std::optional<std::string> bytes = ReadIfPresent(file);
        Remember(view, bytes.has_value(), DigestOf(bytes ? *bytes : std::string_view()));
    } catch (const AgendaError&) {
        view.known = false;  // the next save reads the file first
    }
}

void SaveDayEdit(AgendaList& lines, const fs::path& file, TDateTime day,
                 const std::vector<std::string>& taken) {
    FileView& view = ViewOf(file);
    // Of several edits of a day between two saves, the first one's lines are
    // the ones the file holds.
    view.unsaved.try_emplace(DayKey(day), taken);

    AgendaFileLock lock(file);
    std::optional<std::string> fileBytes = ReadIfPresent(file);
    // A file that vanished since it was read is written anew from our list.
    if (!fileBytes || SameAsRemembered(view, *fileBytes)) {
        std::string bytes = JoinAgendaText(lines);
        ReplaceFileContents(file, bytes);
        Remember(view, true, DigestOf(bytes));
        view.unsaved.clear();
        return;
    }
    std::vector<std::string> edited(lines.begin(), lines.end());
    try {
        MergeInto(lines, view, *fileBytes);
        std::string bytes = JoinAgendaText(lines);
        ReplaceFileContents(file, bytes);
        Remember(view, true, DigestOf(bytes));
        view.unsaved.clear();
    } catch (...) {
        lines.clear();
        lines.addAll(std::move(edited));
        throw;
    }
}
