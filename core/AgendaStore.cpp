#include "core/AgendaStore.h"

#include <algorithm>
#include <functional>

#include "core/AgendaError.h"
#include "core/AgendaFile.h"
#include "core/AgendaLock.h"
#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/ConflictCopies.h"
#include "core/PendingLineFinder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Without(std::vector<std::string> lines,
                                 const std::vector<std::string>& removed) {
    std::erase_if(lines, [&](const std::string& line) {
        return std::find(removed.begin(), removed.end(), line) != removed.end();
    });
    return lines;
}

std::vector<std::string> LinesWithKey(const std::vector<std::string>& lines,
                                      const std::string& dayKey) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.compare(0, dayKey.size(), dayKey) == 0) found.push_back(line);
    return found;
}

}  // namespace

AgendaStore::AgendaStore(fs::path file) : file_(std::move(file)) {}

bool AgendaStore::load(AgendaList& lines) {
    session_ = {};
    removeStaleTemporaries();
    FileStamp stamp;
    std::optional<std::string> bytes = ReadFileIfPresent(file_, &stamp);
    session_.stamp = stamp;
    if (bytes) {
        // What the loader got, not what the file holds later: another copy may
        // write in between, and its lines must not be overwritten.
        session_.digest = DigestOf(*bytes);
        LoadAgendaText(lines, std::move(*bytes));
    }
    const std::size_t known = session_.merged.size();
    appendNewConflictCopies(session_);
    for (std::size_t i = known; i < session_.merged.size(); ++i)
        MergeRecords(lines, session_.merged[i].records);
    return bytes.has_value();
}

bool AgendaStore::adopt(LoadedAgenda loaded, AgendaList& lines) {
    session_ = std::move(loaded.store.session_);
    lines = std::move(loaded.lines);
    return loaded.present;
}

void AgendaStore::save(const AgendaList& lines) {
    write(lines, session_);
    setMergedCopiesAside();
}

void AgendaStore::write(const AgendaList& lines, Session& next) const {
    std::string bytes = JoinAgendaText(lines);
    next.stamp = ReplaceFileContents(file_, bytes);
    next.digest = DigestOf(bytes);
    next.unsaved.clear();
}

void AgendaStore::beginDayEdit(TDateTime day, const std::vector<std::string>& taken) {
    // Of several edits of a day between two saves, the first one's lines are
    // the ones the file holds.
    session_.unsaved.try_emplace(DayKey(day), taken);
    session_.editedDay = DayKey(day);
    session_.readDuringEdit = false;
}

AgendaList AgendaStore::rebuilt(const AgendaList& lines, Session& next,
                                std::vector<std::string> fileLines) const {
    // This copy's changes to each unsaved day: the lines it removed go, the
    // lines it added come; lines another copy added or changed meanwhile stay.
    std::vector<std::string> removed, added;
    for (const auto& [dayKey, before] : next.unsaved) {
        std::vector<std::string> now = lines.linesOfDay(dayKey);
        for (const std::string& line : Without(before, now)) removed.push_back(line);
        for (std::string& line : Without(std::move(now), before)) added.push_back(std::move(line));
    }
    // From now on the file's lines are what each unsaved day changes; the day
    // open in the editor still changes the lines the editor was filled from.
    for (auto& [dayKey, before] : next.unsaved)
        if (dayKey != next.editedDay) before = LinesWithKey(fileLines, dayKey);
    AgendaList result = lines.emptyLike();
    result.addAll(std::move(fileLines));
    for (const MergedCopy& copy : next.merged) MergeRecords(result, copy.records);
    for (const std::string& line : removed) result.removeExact(line);
    for (std::string& line : added) result.add(std::move(line));
    return result;
}

void AgendaStore::saveDayEdit(AgendaList& lines, TDateTime day,
                              const std::vector<std::string>& taken) {
    const bool readDuringEdit = session_.readDuringEdit;
    session_.unsaved.try_emplace(DayKey(day), taken);
    session_.editedDay.reset();
    session_.readDuringEdit = false;
    Session next = session_;
    // Until the file is written the list may hold what the file does not: a
    // save after a failed one merges.
    session_.digest.reset();

    AgendaFileLock lock(file_, kLockPrefix);
    std::optional<std::string> fileBytes = ReadFileIfPresent(file_);
    const std::size_t known = next.merged.size();
    appendNewConflictCopies(next);
    // A file that vanished since it was read is written anew from our list.
    const bool fileAsKnown = !fileBytes || (!readDuringEdit && next.digest == DigestOf(*fileBytes));
    if (fileAsKnown && next.merged.size() == known) {
        write(lines, next);
    } else {
        AgendaList merged = fileAsKnown ? WithRecordsOf(lines, next.merged, known)
                                        : rebuilt(lines, next, SplitAgendaText(*fileBytes));
        write(merged, next);
        lines = std::move(merged);
    }
    session_ = std::move(next);
    setMergedCopiesAside();
}

std::size_t AgendaStore::addRecords(AgendaList& lines, const std::vector<std::string>& records) {
    Session next = session_;
    AgendaFileLock lock(file_, kLockPrefix);
    std::optional<std::string> fileBytes = ReadFileIfPresent(file_);
    const std::size_t known = next.merged.size();
    appendNewConflictCopies(next);
    AgendaList merged = lines.emptyLike();
    // A file that vanished since it was read is written anew from our list.
    if (!fileBytes || next.digest == DigestOf(*fileBytes)) {
        merged.addAll(std::vector<std::string>(lines.begin(), lines.end()));
        for (std::size_t i = known; i < next.merged.size(); ++i)
            MergeRecords(merged, next.merged[i].records);
    } else {
        merged = rebuilt(lines, next, SplitAgendaText(*fileBytes));
    }
    const std::size_t added = AddNewRecords(merged, records);
    if (added == 0) return 0;
    write(merged, next);
    lines = std::move(merged);
    session_ = std::move(next);
    setMergedCopiesAside();
    return added;
}

bool AgendaStore::followFile(AgendaList& lines) {
    const std::size_t known = session_.merged.size();
    const bool changed = readChangedFile(lines) || mergeArrivedCopies(lines);
    if (session_.merged.size() > known) writeMergedCopies(lines);
    return changed;
}

bool AgendaStore::readChangedFile(AgendaList& lines) {
    const FileStamp now = StampOf(file_);
    if (session_.stamp == now) return false;
    // Gone for a moment (an engine putting its copy in place): keep the list.
    if (!now.present) {
        session_.stamp = now;
        return false;
    }
    FileStamp read;
    std::optional<std::string> bytes;
    try {
        bytes = ReadFileIfPresent(file_, &read);
    } catch (const AgendaError&) {
        session_.stamp = now;  // tried again once it changes
        return false;
    }
    session_.stamp = read;
    if (!bytes) return false;
    const FileDigest digest = DigestOf(*bytes);
    if (session_.digest == digest) return false;
    Session next = session_;
    next.digest = digest;
    appendNewConflictCopies(next);
    AgendaList merged = rebuilt(lines, next, SplitAgendaText(*bytes));
    adoptFollowed(lines, std::move(merged), std::move(next));
    return true;
}

bool AgendaStore::mergeArrivedCopies(AgendaList& lines) {
    // An engine putting a copy beside the file changes the folder's time.
    if (session_.folderStamp == StampOf(FolderOf(file_))) return false;
    Session next = session_;
    const std::size_t known = next.merged.size();
    appendNewConflictCopies(next);
    if (next.merged.size() == known) {
        session_ = std::move(next);
        return false;
    }
    AgendaList merged = WithRecordsOf(lines, next.merged, known);
    adoptFollowed(lines, std::move(merged), std::move(next));
    return true;
}

void AgendaStore::adoptFollowed(AgendaList& lines, AgendaList merged, Session next) {
    if (next.editedDay) {
        // The editor shows that day; its save merges it with the file.
        merged.takeLinesOfDay(*next.editedDay);
        next.readDuringEdit = true;
    }
    lines = std::move(merged);
    session_ = std::move(next);
}

AgendaList AgendaStore::WithRecordsOf(const AgendaList& lines,
                                      const std::vector<MergedCopy>& merged, std::size_t from) {
    AgendaList result = lines.emptyLike();
    result.addAll(std::vector<std::string>(lines.begin(), lines.end()));
    for (std::size_t i = from; i < merged.size(); ++i) MergeRecords(result, merged[i].records);
    return result;
}

void AgendaStore::writeMergedCopies(AgendaList& lines) {
    // A day open in the editor is not in the list: its save writes the file.
    if (session_.editedDay) return;
    try {
        AgendaFileLock lock(file_, kLockPrefix, kTickLockTimeoutMs);
        std::optional<std::string> fileBytes = ReadFileIfPresent(file_);
        if (!fileBytes) return;  // gone for a moment: the next save writes
        Session next = session_;
        const FileDigest fileDigest = DigestOf(*fileBytes);
        std::optional<AgendaList> merged;
        if (next.digest != fileDigest) merged = rebuilt(lines, next, SplitAgendaText(*fileBytes));
        const AgendaList& result = merged ? *merged : lines;
        if (JoinAgendaText(result) != *fileBytes) {
            write(result, next);
        } else {
            // The other side wrote the same merge first: rewriting it would
            // only give the engine a change to carry over.
            next.digest = fileDigest;
            next.unsaved.clear();
        }
        if (merged) lines = std::move(*merged);
        session_ = std::move(next);
    } catch (const AgendaError&) {
        return;  // the list shows the copies; the next save writes them
    }
    setMergedCopiesAside();
}

void AgendaStore::appendNewConflictCopies(Session& next) const {
    const fs::path folder = FolderOf(file_);
    // Before the listing: a copy arriving meanwhile is seen at the next look.
    next.folderStamp = StampOf(folder);
    std::vector<MergedCopy>& merged = next.merged;
    std::vector<std::string> names = RegularFilesIn(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!IsConflictCopyName(file_, name)) continue;
        const fs::path copy = folder / name;
        if (std::any_of(merged.begin(), merged.end(),
                        [&](const MergedCopy& known) { return known.path == copy; }))
            continue;
        std::optional<std::string> bytes;
        try {
            bytes = ReadFileIfPresent(copy);
        } catch (const AgendaError&) {
            continue;  // one the user cannot read is no reason to refuse a save
        }
        if (!bytes) continue;
        std::optional<std::vector<std::string>> records = ConflictCopyRecords(*bytes);
        if (records) merged.push_back({copy, std::move(*records)});
    }
}

void AgendaStore::setMergedCopiesAside() {
    std::erase_if(session_.merged, [](const MergedCopy& copy) {
        return MoveIntoSubfolder(copy.path, kMergedCopiesFolder) || !StampOf(copy.path).present;
    });
}

bool AgendaStore::mayHavePendingToday() const {
    const auto pendingIn = [](const fs::path& file) {
        PendingLineFinder finder(DayKey(Today()));
        // A file that cannot be read is left to the load, which says why.
        if (!ReadInPieces(file, [&finder](std::string_view piece) { return finder.take(piece); }))
            return true;
        return finder.found();
    };
    if (pendingIn(file_)) return true;
    // The load merges conflict copies: a record of today in one counts too.
    const fs::path folder = FolderOf(file_);
    for (const std::string& name : RegularFilesIn(folder))
        if (IsConflictCopyName(file_, name) && pendingIn(folder / name)) return true;
    return false;
}

void AgendaStore::removeStaleTemporaries() const { RemoveStaleTemporaries(file_); }

LoadedAgenda ReadAgendaFile(std::filesystem::path file) {
    LoadedAgenda loaded{AgendaStore(std::move(file)), AgendaList(), false};
    loaded.present = loaded.store.load(loaded.lines);
    return loaded;
}

bool LoadAgendaFile(AgendaList& lines, const std::filesystem::path& file) {
    AgendaStore store(file);
    return store.load(lines);
}

void SaveAgendaFile(const AgendaList& lines, const std::filesystem::path& file) {
    AgendaStore store(file);
    store.save(lines);
}
