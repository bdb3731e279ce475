/*
 * Keeps the list of series in memory in step with a side file that other copies of the program and
 * a sync engine may change too. Comparisons are made on composed lines: base_ is what the file
 * held when last read or written, series_ is what this copy wants, and the difference between them
 * is this copy's unsaved change. Edits go to series_ first and then through writeLocked, which
 * merges with the file if its digest has moved. followFile does the same merge from a periodic
 * look, using stamps to avoid needless reads. load comes first, since it sets the base, digest and
 * stamps the others compare with.
 */
#include "core/SeriesStore.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/AgendaError.h"
#include "core/AgendaLock.h"
#include "core/AgendaStore.h"
#include "core/AtomicFile.h"
#include "core/ConflictCopies.h"

namespace fs = std::filesystem;

namespace {

// As AgendaStore's: a save waits for another copy's save, a tick less.
constexpr int kSaveLockTimeoutMs = 10000;
constexpr int kTickLockTimeoutMs = 2000;

std::vector<std::string> Composed(const std::vector<Series>& series) {
    std::vector<std::string> lines;
    lines.reserve(series.size());
    for (const Series& one : series) lines.push_back(ComposeSeriesLine(one));
    return lines;
}

// Lines made by ComposeSeriesLine read back; the same line twice is one series.
std::vector<Series> Parsed(const std::vector<std::string>& lines) {
    std::vector<Series> series;
    std::unordered_set<std::string> seen;
    for (const std::string& line : lines) {
        // Equal lines mean equal series, so the first one keeps its place and later ones are
        // skipped.
        if (!seen.insert(line).second) continue;
        if (auto one = ParseSeriesLine(line)) series.push_back(std::move(*one));
    }
    return series;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

SeriesStore::SeriesStore(fs::path dataFile)
    : dataFile_(std::move(dataFile)), file_(SeriesFile(dataFile_)) {}

bool SeriesStore::load() {
    RemoveStaleTemporaries(file_);
    series_.clear();
    base_.clear();
    unreadable_.clear();
    // If the read below throws, the digest stays empty and matches no content, so the next save
    // reads the file and merges instead of writing over it.
    digest_.reset();
    merged_.clear();
    saveFailed_ = false;
    stamp_ = {};
    FileStamp stamp;
    const std::optional<std::string> bytes = ReadFileIfPresent(file_, &stamp);
    stamp_ = stamp;
    if (bytes) {
        SeriesText text = ReadSeriesText(*bytes);
        base_ = Composed(text.series);
        series_ = Parsed(base_);
        unreadable_ = std::move(text.unreadable);
        digest_ = DigestOf(*bytes);
    }
    // Written at the next save, as the data file's copies are.
    folderStamp_ = StampOf(FolderOf(file_));
    // Lines taken from conflict copies enter series_ but not base_, so later merges treat them as
    // this copy's own additions.
    std::vector<std::string> lines = Composed(series_);
    if (mergeNewCopies(lines, unreadable_, merged_)) series_ = Parsed(lines);
    return bytes.has_value();
}

// A three-way merge on whole lines. With base A B C, ours A C D and theirs A B E, the first loop
// keeps A, drops B (we removed it) and keeps E (they added it); the second skips C (they removed
// it) and adds D, giving A E D. An edited series is one line gone and another new, so two
// different edits of the same series both stay.
SeriesStore::Lines SeriesStore::merged(const Lines& theirs) const {
    const Lines ours = Composed(series_);
    const std::unordered_set<std::string> base(base_.begin(), base_.end()),
        kept(ours.begin(), ours.end());
    Lines result;
    std::unordered_set<std::string> taken;
    for (const std::string& line : theirs)
        if ((!base.contains(line) || kept.contains(line)) && taken.insert(line).second)
            result.push_back(line);
    for (const std::string& line : ours)
        if (!base.contains(line) && taken.insert(line).second) result.push_back(line);
    return result;
}

// Only adds: there is no base to tell what a conflict copy removed, so a line missing from it
// removes nothing. Works on the caller's lists, which lets writeLocked pass local ones and
// followFile the members. Paths already in `copies` are skipped, so a copy is not merged twice.
bool SeriesStore::mergeNewCopies(Lines& lines, std::vector<std::string>& unreadable,
                                 std::vector<fs::path>& copies) const {
    bool added = false;
    ForEachConflictCopy(
        file_,
        [&](const fs::path& copy) {
            return std::find(copies.begin(), copies.end(), copy) != copies.end();
        },
        [&](const fs::path& copy, const std::string& bytes) {
            SeriesText text = ReadSeriesText(bytes);
            if (text.series.empty()) return;  // no series file: left alone
            for (std::string& line : Composed(text.series))
                if (!Holds(lines, line)) lines.push_back(std::move(line));
            for (std::string& line : text.unreadable)
                if (!Holds(unreadable, line)) unreadable.push_back(std::move(line));
            copies.push_back(copy);
            added = true;
        });
    return added;
}

void SeriesStore::add(const Series& series) { add(std::vector<Series>{series}); }

void SeriesStore::add(const std::vector<Series>& series) {
    for (const Series& one : series)
        if (std::find(series_.begin(), series_.end(), one) == series_.end()) series_.push_back(one);
    // One save for the whole batch, made even when nothing was new, which also carries any change
    // an earlier failed save left.
    writeLocked(kSaveLockTimeoutMs);
}

bool SeriesStore::replace(const Series& was, const Series& now) {
    const auto at = std::find(series_.begin(), series_.end(), was);
    if (at == series_.end()) return false;
    *at = now;
    // Goes through lines and back so that a `now` equal to another entry leaves a single series.
    series_ = Parsed(Composed(series_));  // `now` may be there already
    writeLocked(kSaveLockTimeoutMs);
    return true;
}

bool SeriesStore::remove(const Series& was) {
    const auto at = std::find(series_.begin(), series_.end(), was);
    if (at == series_.end()) return false;
    series_.erase(at);
    writeLocked(kSaveLockTimeoutMs);
    return true;
}

void SeriesStore::retryFailedSave() {
    if (saveFailed_) writeLocked(kTickLockTimeoutMs);
}

void SeriesStore::writeLocked(int lockTimeoutMs) {
    // The change is in series_ already: whatever fails, it stays there and
    // the next save merges it with the file as it is then.
    try {
        // Held from the read to the replace, so another copy that takes the same lock cannot write
        // in between and have its lines lost.
        const AgendaFileLock lock(dataFile_, kLockPrefix, lockTimeoutMs);
        const std::optional<std::string> bytes = ReadFileIfPresent(file_);
        // Work goes on in local variables; the members are assigned only after the write
        // succeeded. If something throws, base_ and digest_ still describe the last known file and
        // the next merge starts from the right place.
        Lines lines = Composed(series_);
        Lines base = base_;
        std::vector<std::string> unreadable = unreadable_;
        // The same digest means the file is as this copy last saw it, so our lines replace it
        // directly and our removals need no merge. A missing file skips the merge too, and our
        // series are written anew.
        if (bytes && DigestOf(*bytes) != digest_) {
            SeriesText text = ReadSeriesText(*bytes);
            base = Composed(text.series);
            lines = merged(base);
            unreadable = std::move(text.unreadable);
        }
        std::vector<fs::path> copies = merged_;
        mergeNewCopies(lines, unreadable, copies);
        const std::vector<Series> series = Parsed(lines);
        const std::string text = JoinSeriesText(series, unreadable);
        // With no file and nothing to write, no empty file is created.
        const bool unchanged = bytes ? text == *bytes : text.empty();
        if (!unchanged)
            stamp_ = ReplaceFileContents(file_, text);
        else if (bytes)
            stamp_ = StampOf(file_);
        digest_ = DigestOf(text);
        base_ = Composed(series);
        series_ = series;
        unreadable_ = std::move(unreadable);
        merged_ = std::move(copies);
        saveFailed_ = false;
    } catch (...) {
        // The flag is what lets retryFailedSave try again; it is cleared by the next writeLocked
        // that succeeds.
        saveFailed_ = true;
        throw;
    }
    // Comes after the write, because the conflict copies may only be moved once the file holds
    // their lines.
    setCopiesAside();
}

bool SeriesStore::followFile() {
    const std::vector<Series> before = series_;
    const FileStamp now = StampOf(file_);
    if (now.present && now != stamp_) {
        // Gone for a moment (an engine putting its copy in place): keep ours.
        FileStamp read = now;
        std::optional<std::string> bytes;
        try {
            bytes = ReadFileIfPresent(file_, &read);
        } catch (const AgendaError&) {
            read = now;  // tried again once it changes
        }
        stamp_ = read;
        // A new stamp over the same bytes, such as this content copied back in place, changes
        // nothing but stamp_.
        if (bytes && DigestOf(*bytes) != digest_) {
            SeriesText text = ReadSeriesText(*bytes);
            Lines theirs = Composed(text.series);
            // Must run before base_ is replaced: merged reads the old base_ to tell our changes
            // from theirs.
            const Lines lines = merged(theirs);
            base_ = std::move(theirs);
            digest_ = DigestOf(*bytes);
            unreadable_ = std::move(text.unreadable);
            series_ = Parsed(lines);
        }
    }
    const FileStamp folder = StampOf(FolderOf(file_));
    if (folderStamp_ != folder) {
        // Before the listing: a copy arriving meanwhile is seen at the next look.
        folderStamp_ = folder;
        Lines lines = Composed(series_);
        if (mergeNewCopies(lines, unreadable_, merged_)) {
            // Set before the write, since writeLocked composes its lines from series_; this is
            // also why the new series show even if the save fails.
            series_ = Parsed(lines);
            try {
                writeLocked(kTickLockTimeoutMs);
            } catch (const AgendaError&) {
                // Shown all the same; the next save writes them.
            }
        }
    }
    return series_ != before;
}

void SeriesStore::setCopiesAside() {
    // A copy leaves the list once it is moved or no longer there. One that could not be moved
    // stays listed, so it is not merged again and the next save retries the move.
    std::erase_if(merged_, [](const fs::path& copy) {
        return MoveIntoSubfolder(copy, kMergedCopiesFolder) || !StampOf(copy).present;
    });
}
