#include "core/AgendaStore.h"

#include <algorithm>
#include <functional>

#include "core/AgendaError.h"
#include "core/AgendaFile.h"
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

AgendaList CopyOf(const AgendaList& lines) {
    AgendaList copy = lines.emptyLike();
    copy.addAll(std::vector<std::string>(lines.begin(), lines.end()));
    return copy;
}

bool SameBytes(const std::optional<FileDigest>& known, const std::string& bytes) {
    return known == DigestOf(bytes);
}

}  // namespace

AgendaStore::AgendaStore(fs::path file) : file_(std::move(file)) {}

AgendaStore::LockedFile::LockedFile(const fs::path& file, int timeoutMs)
    : lock(file, kLockPrefix, timeoutMs), bytes(ReadFileIfPresent(file)) {}

bool AgendaStore::load(AgendaList& lines) {
    // Until the file is read, nothing of it is known: a failed load leaves
    // the next save to read it first.
    edit_ = {};
    return adoptLoad(readLoad(lines));
}

AgendaStore::LoadedState AgendaStore::readLoad(AgendaList& lines) const {
    removeStaleTemporaries();
    LoadedState loaded;
    FileStamp stamp;
    // Cut and digested as it is read: a big file's text is never held whole.
    AgendaTextSplitter splitter;
    PieceDigest digest;
    loaded.fileFound_ = ReadFileIfPresent(file_, &stamp, [&](std::string_view piece) {
        splitter.add(piece, stamp.size);
        digest.add(piece);
    });
    loaded.edit_.stamp = stamp;
    if (loaded.fileFound_) {
        // What the loader got, not what the file holds later: another copy may
        // write in between, and its lines must not be overwritten.
        loaded.edit_.digest = digest.digest();
        AgendaText text = splitter.finish();
        loaded.edit_.unreadable = std::move(text.unreadable);
        lines.addAll(std::move(text.lines));
    }
    appendNewConflictCopies(loaded.edit_);
    MergeCopies(lines, loaded.edit_.merged, 0);
    return loaded;
}

DayIndex AgendaStore::readDays() const {
    EditInProgress copies;
    appendNewConflictCopies(copies);
    DayIndex days;
    {
        DayIndex::Builder builder(days);  // counts what is left as it goes
        AgendaTextSplitter splitter([&builder](std::string_view line) { builder.add(line); });
        ReadFileIfPresent(file_, nullptr,
                          [&splitter](std::string_view piece) { splitter.add(piece); });
        splitter.finish();
        for (const MergedCopy& copy : copies.merged)
            for (const std::string& record : copy.records) builder.add(record);
    }
    return days;
}

bool AgendaStore::adoptLoad(LoadedState loaded) {
    edit_ = std::move(loaded.edit_);
    return loaded.fileFound_;
}

void AgendaStore::save(const AgendaList& lines) {
    const AgendaFileLock lock(file_, kLockPrefix, kSaveLockTimeoutMs);
    write(lines, edit_);
    setMergedCopiesAside();
}

void AgendaStore::write(const AgendaList& lines, EditInProgress& next) const {
    std::string bytes = JoinAgendaText(lines, next.unreadable);
    next.stamp = ReplaceFileContents(file_, bytes);
    next.digest = DigestOf(bytes);
    next.unsaved.clear();
    next.saveFailed = false;
}

void AgendaStore::commit(AgendaList& lines, std::optional<AgendaList> merged, EditInProgress next) {
    if (merged) lines = std::move(*merged);
    edit_ = std::move(next);
    setMergedCopiesAside();
}

void AgendaStore::beginDayEdit(TDateTime day, const std::vector<std::string>& taken) {
    // Of several edits of a day between two saves, the first one's lines are
    // the ones the file holds.
    edit_.unsaved.try_emplace(DayKey(day), taken);
    edit_.editedDay = DayKey(day);
    edit_.readDuringEdit = false;
}

std::optional<AgendaList> AgendaStore::takeInChanges(const AgendaList& lines, EditInProgress& next,
                                                     const std::optional<std::string>& fileBytes,
                                                     bool fileAsKnown) const {
    const std::size_t known = next.merged.size();
    appendNewConflictCopies(next);
    if (!fileAsKnown) {
        AgendaText text = ReadAgendaText(*fileBytes);
        next.unreadable = std::move(text.unreadable);
        return rebuilt(lines, next, std::move(text.lines));
    }
    if (next.merged.size() == known) return std::nullopt;
    AgendaList merged = CopyOf(lines);
    MergeCopies(merged, next.merged, known);
    return merged;
}

AgendaList AgendaStore::rebuilt(const AgendaList& lines, EditInProgress& next,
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
    MergeCopies(result, next.merged, 0);
    for (const std::string& line : removed) result.removeExact(line);
    for (std::string& line : added) result.add(std::move(line));
    return result;
}

bool AgendaStore::writeLocked(AgendaList& lines, EditInProgress next, const LockedWrite& rules,
                              const std::function<bool(AgendaList&)>& change) {
    const LockedFile file(file_, rules.lockTimeoutMs);
    if (!file.bytes && rules.missingFileWaits) return false;
    // A file that vanished since it was read is written anew from our list.
    const bool fileAsKnown =
        !file.bytes || (rules.knownBytesHold && SameBytes(next.digest, *file.bytes));
    std::optional<AgendaList> merged = takeInChanges(lines, next, file.bytes, fileAsKnown);
    if (change) {
        if (!merged) merged = CopyOf(lines);
        if (!change(*merged)) return false;
    }
    const AgendaList& written = merged ? *merged : lines;
    if (rules.sameBytesStay && file.bytes &&
        JoinAgendaText(written, next.unreadable) == *file.bytes) {
        // The other side wrote the same merge first: rewriting it would
        // only give the engine a change to carry over.
        next.digest = DigestOf(*file.bytes);
        next.unsaved.clear();
    } else {
        write(written, next);
    }
    commit(lines, std::move(merged), std::move(next));
    return true;
}

void AgendaStore::saveDayEdit(AgendaList& lines, TDateTime day,
                              const std::vector<std::string>& taken) {
    const bool readDuringEdit = edit_.readDuringEdit;
    edit_.unsaved.try_emplace(DayKey(day), taken);
    edit_.editedDay.reset();
    edit_.readDuringEdit = false;
    EditInProgress next = edit_;
    // Until the file is written the list may hold what the file does not: a
    // save after a failed one merges.
    edit_.digest.reset();
    try {
        writeLocked(lines, std::move(next),
                    {.lockTimeoutMs = kSaveLockTimeoutMs, .knownBytesHold = !readDuringEdit});
    } catch (...) {
        edit_.saveFailed = true;
        throw;
    }
}

void AgendaStore::retryFailedSave(AgendaList& lines) {
    if (!edit_.saveFailed || edit_.editedDay) return;
    // The digest was dropped at the failure: the file is merged unless gone.
    writeLocked(lines, edit_, {.lockTimeoutMs = kTickLockTimeoutMs});
}

std::size_t AgendaStore::addRecords(AgendaList& lines, std::vector<std::string> records) {
    std::size_t added = 0;
    // The change runs once: the records move into the list.
    writeLocked(lines, edit_, {.lockTimeoutMs = kSaveLockTimeoutMs}, [&](AgendaList& merged) {
        added = AddNewRecords(merged, std::move(records));
        return added > 0;
    });
    return added;
}

bool AgendaStore::followFile(AgendaList& lines) {
    const std::size_t known = edit_.merged.size();
    const bool changed = readChangedFile(lines) || mergeArrivedCopies(lines);
    if (edit_.merged.size() > known) writeMergedCopies(lines);
    return changed;
}

bool AgendaStore::readChangedFile(AgendaList& lines) {
    const FileStamp now = StampOf(file_);
    if (edit_.stamp == now) return false;
    // Gone for a moment (an engine putting its copy in place): keep the list.
    // Unreadable: tried again once it changes.
    FileStamp read = now;
    std::optional<std::string> bytes;
    if (now.present) {
        try {
            bytes = ReadFileIfPresent(file_, &read);
        } catch (const AgendaError&) {
            read = now;
        }
    }
    edit_.stamp = read;
    if (!bytes || SameBytes(edit_.digest, *bytes)) return false;
    EditInProgress next = edit_;
    next.digest = DigestOf(*bytes);
    std::optional<AgendaList> merged = takeInChanges(lines, next, bytes, /*fileAsKnown=*/false);
    adoptFollowed(lines, std::move(*merged), std::move(next));
    return true;
}

bool AgendaStore::mergeArrivedCopies(AgendaList& lines) {
    // An engine putting a copy beside the file changes the folder's time.
    if (edit_.folderStamp == StampOf(FolderOf(file_))) return false;
    EditInProgress next = edit_;
    std::optional<AgendaList> merged = takeInChanges(lines, next, std::nullopt, true);
    if (!merged) {
        edit_ = std::move(next);
        return false;
    }
    adoptFollowed(lines, std::move(*merged), std::move(next));
    return true;
}

void AgendaStore::adoptFollowed(AgendaList& lines, AgendaList merged, EditInProgress next) {
    if (next.editedDay) {
        // The editor shows that day; its save merges it with the file.
        merged.takeLinesOfDay(*next.editedDay);
        next.readDuringEdit = true;
    }
    lines = std::move(merged);
    edit_ = std::move(next);
}

void AgendaStore::writeMergedCopies(AgendaList& lines) {
    // A day open in the editor is not in the list: its save writes the file.
    if (edit_.editedDay) return;
    try {
        // Gone for a moment: the next save writes.
        writeLocked(
            lines, edit_,
            {.lockTimeoutMs = kTickLockTimeoutMs, .missingFileWaits = true, .sameBytesStay = true});
    } catch (const AgendaError&) {
        // The list shows the copies; the next save writes them.
    }
}

void AgendaStore::appendNewConflictCopies(EditInProgress& next) const {
    const fs::path folder = FolderOf(file_);
    // Before the listing: a copy arriving meanwhile is seen at the next look.
    next.folderStamp = StampOf(folder);
    std::vector<MergedCopy>& merged = next.merged;
    ForEachConflictCopy(
        file_,
        [&](const fs::path& copy) {
            return std::any_of(merged.begin(), merged.end(),
                               [&](const MergedCopy& known) { return known.path == copy; });
        },
        [&](const fs::path& copy, const std::string& bytes) {
            std::optional<std::vector<std::string>> records = ConflictCopyRecords(bytes);
            if (records) merged.push_back({copy, std::move(*records)});
        });
}

void AgendaStore::MergeCopies(AgendaList& lines, const std::vector<MergedCopy>& merged,
                              std::size_t from) {
    for (std::size_t i = from; i < merged.size(); ++i) MergeRecords(lines, merged[i].records);
}

void AgendaStore::setMergedCopiesAside() {
    std::erase_if(edit_.merged, [](const MergedCopy& copy) {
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

bool LoadAgendaFile(AgendaList& lines, const std::filesystem::path& file) {
    AgendaStore store(file);
    return store.load(lines);
}

void SaveAgendaFile(const AgendaList& lines, const std::filesystem::path& file) {
    AgendaStore store(file);
    store.save(lines);
}
