#pragma once
// The data file and what this copy of the program knows of it: its path, the
// digest and stamp of the bytes it last read or wrote, the days edited since,
// and the sync engines' conflict copies merged into the list. The main window
// owns one; other copies of the program, here or on another machine through a
// sync engine, may write the same file.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AgendaLines.h"
#include "AtomicFile.h"

class AgendaStore {
  public:
    explicit AgendaStore(std::filesystem::path file);

    const std::filesystem::path& path() const { return file_; }

    // Adds the file's lines to `lines` when it exists as a regular file; false
    // when it does not. Throws the "Impossible d'ouvrir le fichier" error when
    // unreadable; the next save then reads the file before writing it. Also
    // removes the temporaries a killed save left beside the file, and merges
    // the conflict copies beside it into `lines`.
    bool load(AgendaList& lines);

    // Replaces the file's content with the list. Throws on failure; the old
    // file then stays as it was.
    void save(const AgendaList& lines);

    // The day editor took `taken`, the lines of `day`, out of the list and
    // shows them until saveDayEdit.
    void beginDayEdit(TDateTime day, const std::vector<std::string>& taken);

    // Saves after the day editor wrote `day` back into `lines`. `taken` are
    // the lines the editor took out of the list when it opened. When the file
    // changed since this store last read or wrote it, the file is read again,
    // the day's lines are replaced by ours (lines another copy added to the
    // day are kept), and `lines` becomes the merged list. Conflict copies
    // beside the file are merged too, and moved into kMergedCopiesFolder once
    // the file holds their records. Throws on failure; `lines` then keeps the
    // edited lines and the file stays as it was.
    void saveDayEdit(AgendaList& lines, TDateTime day, const std::vector<std::string>& taken);

    // When the file changed on disk since this store last read or wrote it,
    // reads it again into `lines`, with this copy's unsaved edits and the
    // conflict copies merged; the day open in the editor stays out, and is
    // merged at its save. One stat when nothing changed. True when it read.
    // A file that cannot be read or is gone leaves `lines` as they are.
    bool followFile(AgendaList& lines);

    // Whether the file holds a line of today that is not acknowledged, read
    // straight from the file without loading it. False means no list loaded
    // from it has anything pending; true is only a maybe (the layout test and
    // duplicates are not looked at, and a file that cannot be read, is missing
    // or is no regular file says true).
    bool mayHavePendingToday() const;

    // Removes temporary files that a killed save left beside the file.
    void removeStaleTemporaries() const;

  private:
    // A conflict copy whose records are in the list but not yet in the file.
    struct MergedCopy {
        std::filesystem::path path;
        std::vector<std::string> records;
    };

    // Writes the list under the lock already held; the file then holds what
    // this store knows.
    void write(const AgendaList& lines);
    // The file's lines, the merged copies' records and this copy's unsaved
    // edits, in `lines`.
    // The bases of the unsaved days become the file's lines.
    void rebuild(AgendaList& lines, std::vector<std::string> fileLines);
    // Reads the conflict copies beside the file not merged yet into merged_,
    // and merges their records into `into` when given.
    void mergeNewConflictCopies(AgendaList* into = nullptr);
    // Moves the merged copies aside, now that the file holds their records.
    void setMergedCopiesAside();

    std::filesystem::path file_;
    // Of the bytes this store last read or wrote; none when it never read
    // them, or could not.
    std::optional<FileDigest> digest_;
    // Of the file as this store last read or wrote it, or saw it missing.
    std::optional<FileStamp> stamp_;
    // Day key -> the lines that day had in the file this store last knew,
    // taken at the first edit of that day since.
    std::map<std::string, std::vector<std::string>> unsaved_;
    // The day open in the editor, and whether the file was read again since
    // it opened (its save must then merge).
    std::optional<std::string> editedDay_;
    bool readDuringEdit_ = false;
    std::vector<MergedCopy> merged_;
};
