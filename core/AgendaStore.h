#pragma once
// The data file and what this copy of the program knows of it: its path, the
// digest and stamp of the bytes it last read or wrote, the days edited since,
// and the sync engines' conflict copies merged into the list. The main window
// owns one; other copies of the program, here or on another machine through a
// sync engine, may write the same file.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/AgendaLock.h"
#include "core/DayIndex.h"
#include "core/FileSystem.h"

// The program's files outside the data folder (the lock files and their
// private folder) start with this.
inline constexpr std::string_view kLockPrefix = "calepin-";

class AgendaStore {
  private:
    // A conflict copy whose records are in the list but not yet in the file.
    struct MergedCopy {
        std::filesystem::path path;
        std::vector<std::string> records;
    };
    // The edit in progress: what this store knows of the file and of the
    // edits since it last read or wrote it. A change is worked out in a copy
    // and assigned once the file is written.
    struct EditInProgress {
        // Of the bytes last read or written; none when never read, or could not.
        std::optional<FileDigest> digest;
        // Of the file as last read or written, or seen missing.
        std::optional<FileStamp> stamp;
        // Day key -> the lines that day had in the file last known, taken at
        // the first edit of that day since.
        std::map<std::string, std::vector<std::string>> unsaved;
        // The day open in the editor, and whether the file was read again
        // since it opened (its save must then merge).
        std::optional<std::string> editedDay;
        bool readDuringEdit = false;
        std::vector<MergedCopy> merged;
        // Of the folder when its conflict copies were last looked for.
        std::optional<FileStamp> folderStamp;
        // The file's lines that could not be read, as last read: written
        // back after the list at every save.
        std::vector<std::string> unreadable;
        // A day edit's save failed: the list holds what the file does not,
        // until a write gets through.
        bool saveFailed = false;
    };

  public:
    explicit AgendaStore(std::filesystem::path file);

    const std::filesystem::path& path() const { return file_; }

    // Adds the file's lines to `lines` when it exists as a regular file; false
    // when it does not. Throws the "Impossible d'ouvrir le fichier" error when
    // unreadable; the next save then reads the file before writing it. Also
    // removes the temporaries a killed save left beside the file, and merges
    // the conflict copies beside it into `lines`. readLoad then adoptLoad.
    bool load(AgendaList& lines);

    // What a load read, beside the list it filled: whether the file was
    // there, and what the store is to know of the file and the copies.
    class LoadedState {
        friend class AgendaStore;
        bool fileFound_ = false;
        EditInProgress edit_;
    };
    // load's reading half: fills `lines` and changes nothing of the store, so
    // it may run on another thread while nothing else uses the store. Throws
    // as load.
    LoadedState readLoad(AgendaList& lines) const;
    // The days load would find records on, the conflict copies' included,
    // read without keeping a line: what a first picture needs of a big file.
    // Throws as load does.
    DayIndex readDays() const;
    // load's second half: the store follows the file as readLoad found it,
    // once the list readLoad filled is the one given to the store's calls.
    // Returns whether the file was there.
    bool adoptLoad(LoadedState loaded);

    // How many lines of the file as last read could not be read: they are
    // not in the list, and every save writes them back as they are.
    std::size_t unreadableLines() const { return edit_.unreadable.size(); }
    // The bytes a save of `lines` writes: the list, then those lines.
    std::string fileText(const AgendaList& lines) const {
        return JoinAgendaText(lines, edit_.unreadable);
    }

    // Replaces the file's content with the list, under the lock. Throws on
    // failure; the old file then stays as it was.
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

    // Whether a day edit's save failed and no write got through since: the
    // list then holds edits that are not on disk.
    bool hasUnsavedEdits() const { return edit_.saveFailed; }
    // Tries again the save that failed, as the day editor's save does (the
    // file read again and merged first), unless a day is open in the
    // editor: its save writes then. Throws on failure, which changes nothing.
    void retryFailedSave(AgendaList& lines);

    // Adds `records` (AddNewRecords) to the agenda under the lock: the file is
    // read again first, so that what another copy saved since `lines` was
    // loaded stays, and conflict copies beside it are merged as at the day
    // editor's save. No day may be open in the editor. Returns how many
    // records were new; when none was, nothing is written and `lines` stays.
    // Throws on failure; the file and `lines` then stay as they were.
    std::size_t addRecords(AgendaList& lines, std::vector<std::string> records);

    // When the file changed on disk since this store last read or wrote it,
    // reads it again into `lines`, with this copy's unsaved edits and the
    // conflict copies merged; the day open in the editor stays out, and is
    // merged at its save. A conflict copy that arrived beside the file is
    // merged too, and the merged list written to the file and the copy set
    // aside (at the editor's save while a day is open). Two stats when
    // nothing changed (the file and its folder). True when `lines` changed.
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
    // The file read while this copy holds the lock: what every write starts from.
    struct LockedFile {
        LockedFile(const std::filesystem::path& file, int timeoutMs);
        AgendaFileLock lock;
        std::optional<std::string> bytes;  // none when the file is missing
    };

    // The list `lines` becomes with what changed beside it since `next` was
    // taken: when the file's bytes are not the ones known (`fileAsKnown`
    // false), the file's lines with this copy's unsaved edits of `lines`;
    // else `lines` with the records of the conflict copies that arrived.
    // `next` takes note of both. Nothing when nothing came.
    std::optional<AgendaList> takeInChanges(const AgendaList& lines, EditInProgress& next,
                                            const std::optional<std::string>& fileBytes,
                                            bool fileAsKnown) const;
    // The file's lines, the merged copies' records and this copy's unsaved
    // edits of `lines`; the bases of the unsaved days in `next` become the
    // file's lines.
    AgendaList rebuilt(const AgendaList& lines, EditInProgress& next,
                       std::vector<std::string> fileLines) const;
    // The conflict copies beside the file not in `next.merged` yet are read
    // and appended to it.
    void appendNewConflictCopies(EditInProgress& next) const;
    // The records of merged[from..] merged into `lines`.
    static void MergeCopies(AgendaList& lines, const std::vector<MergedCopy>& merged,
                            std::size_t from);
    // A save waits for another copy's save this long at most; a tick less.
    static constexpr int kSaveLockTimeoutMs = 10000;
    static constexpr int kTickLockTimeoutMs = 2000;
    // How writeLocked treats the file it finds under the lock.
    struct LockedWrite {
        int lockTimeoutMs = kSaveLockTimeoutMs;
        // Bytes equal to the ones last read or written mean the file is as
        // known; false when it was read again since (a day open in the editor).
        bool knownBytesHold = true;
        // A missing file is left for the next save instead of written anew.
        bool missingFileWaits = false;
        // A file that already holds the very bytes is not written again.
        bool sameBytesStay = false;
    };
    // Every write over the file that other copies may write too, from the
    // lock to the commit: the file is read under the lock, what changed
    // beside `lines` since `next` was taken is taken in (takeInChanges),
    // `change` makes the write's own change to that list and says whether
    // there is anything to write; the list is written and takes the place
    // of `lines`, `next` that of the edit. False when nothing was written;
    // nothing then changes. Throws before anything changes.
    bool writeLocked(AgendaList& lines, EditInProgress next, const LockedWrite& rules,
                     const std::function<bool(AgendaList&)>& change = {});
    // Writes the list under the lock already held and notes in `next` that
    // the file holds it. Throws before `next` changes.
    void write(const AgendaList& lines, EditInProgress& next) const;
    // What was written takes its place: the list, the edit, and the merged
    // copies set aside now that the file holds their records.
    void commit(AgendaList& lines, std::optional<AgendaList> merged, EditInProgress next);
    // followFile's parts: the file read again when it changed; conflict
    // copies that arrived beside an unchanged file merged into the list;
    // copies merged by either written to the file under the lock, then set
    // aside (left for the next save when that fails).
    bool readChangedFile(AgendaList& lines);
    bool mergeArrivedCopies(AgendaList& lines);
    void writeMergedCopies(AgendaList& lines);
    // What a look at the file worked out takes its place; the day open in
    // the editor stays out of the list, and is merged at its save.
    void adoptFollowed(AgendaList& lines, AgendaList merged, EditInProgress next);
    // Moves the merged copies aside, now that the file holds their records.
    void setMergedCopiesAside();

    std::filesystem::path file_;
    EditInProgress edit_;
};

// Through a store used once: for tools that read or write a file and keep
// nothing of it.
bool LoadAgendaFile(AgendaList& lines, const std::filesystem::path& file);
void SaveAgendaFile(const AgendaList& lines, const std::filesystem::path& file);
