#pragma once
// The data file and what this copy of the program knows of it: its path, the
// digest of the bytes it last read or wrote, and the days edited since. The
// main window owns one; other copies of the program may write the same file.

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
    // removes the temporaries a killed save left beside the file.
    bool load(AgendaList& lines);

    // Replaces the file's content with the list. Throws on failure; the old
    // file then stays as it was.
    void save(const AgendaList& lines);

    // Saves after the day editor wrote `day` back into `lines`. `taken` are
    // the lines the editor took out of the list when it opened. When the file
    // changed since this store last read or wrote it, the file is read again,
    // the day's lines are replaced by ours (lines another copy added to the
    // day are kept), and `lines` becomes the merged list. Throws on failure;
    // `lines` then keeps the edited lines and the file stays as it was.
    void saveDayEdit(AgendaList& lines, TDateTime day, const std::vector<std::string>& taken);

    // Whether the file holds a line of today that is not acknowledged, read
    // straight from the file without loading it. False means no list loaded
    // from it has anything pending; true is only a maybe (the layout test and
    // duplicates are not looked at, and a file that cannot be read, is missing
    // or is no regular file says true).
    bool mayHavePendingToday() const;

    // Removes temporary files that a killed save left beside the file.
    void removeStaleTemporaries() const;

  private:
    // Writes the list under the lock already held; the file then holds what
    // this store knows.
    void write(const AgendaList& lines);

    std::filesystem::path file_;
    // Of the bytes this store last read or wrote; none when it never read
    // them, or could not.
    std::optional<FileDigest> digest_;
    // Day key -> the lines that day had in the file this store last knew,
    // taken at the first edit of that day since.
    std::map<std::string, std::vector<std::string>> unsaved_;
};
