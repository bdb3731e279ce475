#include "AgendaStore.h"

#include <algorithm>
#include <functional>

#include "AgendaError.h"
#include "AgendaFile.h"
#include "Clock.h"
#include "ConflictCopies.h"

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

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Looks through the file's text, fed piece by piece, for a line that starts
// with `dayKey` and is not acknowledged.
class PendingLineFinder {
  public:
    explicit PendingLineFinder(std::string dayKey)
        : key_(std::move(dayKey)), search_(key_.begin(), key_.end()) {}

    // Takes the next piece (empty at the end); false once the answer is known.
    bool take(std::string_view piece) {
        buffer_.append(piece);
        std::string_view text = buffer_;
        bool atEnd = piece.empty();
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
            text = text.substr(0, nul);  // a NUL ends the text
            atEnd = true;
        }
        for (auto hit = std::search(text.begin(), text.end(), search_); hit != text.end();
             hit = std::search(hit + 1, text.end(), search_)) {
            const auto at = static_cast<std::size_t>(hit - text.begin());
            const bool lineStart =
                at == 0 ? startOfFile_ : text[at - 1] == '\r' || text[at - 1] == '\n';
            if (!lineStart) continue;
            std::string_view head = text.substr(at, kDecidingBytes);
            head = head.substr(0, head.find_first_of("\r\n"));
            if (head.size() < kDecidingBytes && at + head.size() == text.size() && !atEnd)
                break;  // the rest of the line comes with the next piece
            if (!Acknowledged(head)) {
                found_ = true;
                return false;
            }
        }
        if (atEnd) return false;
        // Keeps the byte before a possible line start and the ones that decide it.
        if (buffer_.size() > kDecidingBytes + 1) {
            buffer_.erase(0, buffer_.size() - (kDecidingBytes + 1));
            startOfFile_ = false;
        }
        return true;
    }
    bool found() const { return found_; }

  private:
    static constexpr std::size_t kDecidingBytes = 13;  // the day key up to the done flag
    std::string key_;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> search_;
    std::string buffer_;
    bool startOfFile_ = true;
    bool found_ = false;
};

}  // namespace

AgendaStore::AgendaStore(fs::path file) : file_(std::move(file)) {}

bool AgendaStore::load(AgendaList& lines) {
    digest_.reset();
    stamp_.reset();
    unsaved_.clear();
    editedDay_.reset();
    readDuringEdit_ = false;
    merged_.clear();
    removeStaleTemporaries();
    FileStamp stamp;
    std::optional<std::string> bytes = ReadFileIfPresent(file_, &stamp);
    stamp_ = stamp;
    if (bytes) {
        // What the loader got, not what the file holds later: another copy may
        // write in between, and its lines must not be overwritten.
        digest_ = DigestOf(*bytes);
        LoadAgendaText(lines, std::move(*bytes));
    }
    mergeNewConflictCopies(&lines);
    return bytes.has_value();
}

void AgendaStore::save(const AgendaList& lines) {
    write(lines);
    setMergedCopiesAside();
}

void AgendaStore::write(const AgendaList& lines) {
    std::string bytes = JoinAgendaText(lines);
    stamp_ = ReplaceFileContents(file_, bytes);
    digest_ = DigestOf(bytes);
    unsaved_.clear();
}

void AgendaStore::beginDayEdit(TDateTime day, const std::vector<std::string>& taken) {
    // Of several edits of a day between two saves, the first one's lines are
    // the ones the file holds.
    unsaved_.try_emplace(DayKey(day), taken);
    editedDay_ = DayKey(day);
    readDuringEdit_ = false;
}

void AgendaStore::rebuild(AgendaList& lines, std::vector<std::string> fileLines) {
    // This copy's changes to each unsaved day: the lines it removed go, the
    // lines it added come; lines another copy added or changed meanwhile stay.
    std::vector<std::string> removed, added;
    for (const auto& [dayKey, before] : unsaved_) {
        std::vector<std::string> now = lines.linesOfDay(dayKey);
        for (const std::string& line : Without(before, now)) removed.push_back(line);
        for (std::string& line : Without(std::move(now), before)) added.push_back(std::move(line));
    }
    // From now on the file's lines are what each unsaved day changes; the day
    // open in the editor still changes the lines the editor was filled from.
    for (auto& [dayKey, before] : unsaved_)
        if (dayKey != editedDay_) before = LinesWithKey(fileLines, dayKey);
    lines.clear();
    lines.addAll(std::move(fileLines));
    for (const MergedCopy& copy : merged_) MergeRecords(lines, copy.records);
    for (const std::string& line : removed) lines.removeExact(line);
    for (std::string& line : added) lines.add(std::move(line));
}

void AgendaStore::saveDayEdit(AgendaList& lines, TDateTime day,
                              const std::vector<std::string>& taken) {
    unsaved_.try_emplace(DayKey(day), taken);
    const bool readDuringEdit = readDuringEdit_;
    editedDay_.reset();
    readDuringEdit_ = false;
    const std::size_t knownCopies = merged_.size();
    try {
        AgendaFileLock lock(file_);
        std::optional<std::string> fileBytes = ReadFileIfPresent(file_);
        // A file that vanished since it was read is written anew from our list.
        if (!fileBytes || (!readDuringEdit && digest_ == DigestOf(*fileBytes))) {
            mergeNewConflictCopies(&lines);
            write(lines);
        } else {
            std::vector<std::string> edited(lines.begin(), lines.end());
            std::map<std::string, std::vector<std::string>> unsaved = unsaved_;
            try {
                mergeNewConflictCopies();
                rebuild(lines, SplitAgendaText(*fileBytes));
                write(lines);
            } catch (...) {
                lines.clear();
                lines.addAll(std::move(edited));
                unsaved_ = std::move(unsaved);
                merged_.erase(merged_.begin() + static_cast<std::ptrdiff_t>(knownCopies),
                              merged_.end());
                throw;
            }
        }
        setMergedCopiesAside();
    } catch (...) {
        // The list may now hold what the file does not: the next save merges.
        digest_.reset();
        throw;
    }
}

bool AgendaStore::followFile(AgendaList& lines) {
    const FileStamp now = StampOf(file_);
    if (stamp_ == now) return false;
    // Gone for a moment (an engine putting its copy in place): keep the list.
    if (!now.present) {
        stamp_ = now;
        return false;
    }
    FileStamp read;
    std::optional<std::string> bytes;
    try {
        bytes = ReadFileIfPresent(file_, &read);
    } catch (const AgendaError&) {
        stamp_ = now;  // tried again once it changes
        return false;
    }
    stamp_ = read;
    if (!bytes) return false;
    const FileDigest digest = DigestOf(*bytes);
    if (digest_ == digest) return false;
    digest_ = digest;
    mergeNewConflictCopies();
    rebuild(lines, SplitAgendaText(*bytes));
    if (editedDay_) {
        // The editor shows that day; its save merges it with the file.
        lines.takeLinesOfDay(*editedDay_);
        readDuringEdit_ = true;
    }
    return true;
}

void AgendaStore::mergeNewConflictCopies(AgendaList* into) {
    const std::size_t known = merged_.size();
    const fs::path folder = FolderOf(file_);
    std::vector<std::string> names = RegularFilesIn(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!IsConflictCopyName(file_, name)) continue;
        const fs::path copy = folder / name;
        if (std::any_of(merged_.begin(), merged_.end(),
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
        if (records) merged_.push_back({copy, std::move(*records)});
    }
    if (into != nullptr)
        for (std::size_t i = known; i < merged_.size(); ++i)
            MergeRecords(*into, merged_[i].records);
}

void AgendaStore::setMergedCopiesAside() {
    std::erase_if(merged_, [](const MergedCopy& copy) {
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
