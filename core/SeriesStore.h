#pragma once
// The side file of series beside the data file, kept as the data file is:
// written by atomic replace under the data file's own lock (one lock covers
// both), read again before every save and merged line by line against what
// this copy last read, conflict copies from a sync engine merged and set
// aside, unreadable lines written back as they are.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/SeriesFile.h"

class SeriesStore {
  public:
    // The store of the side file of `dataFile` (SeriesFile).
    explicit SeriesStore(std::filesystem::path dataFile);

    const std::filesystem::path& path() const { return file_; }
    const std::vector<Series>& series() const { return series_; }
    // Lines of the file that are no series: never dropped, written back.
    std::size_t unreadableLines() const { return unreadable_.size(); }

    // Reads the file and the conflict copies beside it; false when there is
    // no file. Throws the "Impossible d'ouvrir le fichier" error; nothing is
    // then known of the file, and the next save merges with it.
    bool load();

    // Each saves at once, under the lock, over the file as it is then.
    // Throws on failure; the change stays in series() and the next save or
    // retry writes it. replace and remove are false, with nothing changed,
    // when `was` is not there any more.
    void add(const Series& series);
    // Several in one save: an import's.
    void add(const std::vector<Series>& series);
    bool replace(const Series& was, const Series& now);
    bool remove(const Series& was);

    // A save failed and nothing got through since.
    bool hasUnsavedEdits() const { return saveFailed_; }
    // Writes what a failed save left; throws on failure.
    void retryFailedSave();

    // When the file changed or conflict copies arrived beside it, takes them
    // in (keeping this copy's unsaved changes); two stats when nothing
    // changed. True when series() changed. Never throws: what cannot be read
    // or written now is tried again at the next look or save.
    bool followFile();

  private:
    using Lines = std::vector<std::string>;
    // Reads the file under the lock, merges series() with it and the
    // conflict copies, and writes when that is not what the file holds.
    // Throws on failure, with series() kept for the next try.
    void writeLocked(int lockTimeoutMs);
    // The lines this copy has now, the file's merged in: what another copy
    // added stays, what it removed stays removed, ours applied.
    Lines merged(const Lines& theirs) const;
    // The copies beside the file not yet merged, added to `lines`.
    bool mergeNewCopies(Lines& lines, std::vector<std::string>& unreadable,
                        std::vector<std::filesystem::path>& copies) const;
    void adopt(const Lines& lines);
    void setCopiesAside();

    std::filesystem::path dataFile_;
    std::filesystem::path file_;
    std::vector<Series> series_;
    // The series lines of the file as last read or written.
    Lines base_;
    std::vector<std::string> unreadable_;
    std::optional<FileDigest> digest_;
    FileStamp stamp_;
    std::optional<FileStamp> folderStamp_;
    // Merged into series_, set aside once the file holds them.
    std::vector<std::filesystem::path> merged_;
    bool saveFailed_ = false;
};
