#pragma once
// Every raw file system call of the program, so that a port to another system
// changes this one place: reading, writing so that a failure never leaves a
// cut or mixed file, the temporaries of killed saves and the lock file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one stat says of a file: enough to notice that it changed or was
// replaced without reading it.
struct FileStamp {
    bool present = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// A regular file's stamp; not present when there is none (or no regular file).
FileStamp StampOf(const std::filesystem::path& file);

// Reads a whole file; throws the "Impossible d'ouvrir le fichier" error.
// `stamp`, when given, gets the file's stamp as it was opened.
std::string ReadWholeFile(const std::filesystem::path& file, FileStamp* stamp = nullptr);
// The same when a regular file is there; nothing when there is none. A path
// the system will not say anything about (a folder that may not be searched)
// throws, as the file may well be there.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file,
                                             FileStamp* stamp = nullptr);

// Names of the regular files in a folder (links not followed); none when it
// cannot be listed.
std::vector<std::string> RegularFilesIn(const std::filesystem::path& folder);

// Moves a file into the subfolder `subfolder` of its own folder, made when
// missing. A name already taken there is never replaced: the file gets a
// number. False when the file stays where it is.
bool MoveIntoSubfolder(const std::filesystem::path& file, const std::string& subfolder);

// Size and hash of a file's bytes: enough to tell whether a file still holds
// what this copy read or wrote.
struct FileDigest {
    std::uint64_t size = 0;
    std::size_t hash = 0;
    bool operator==(const FileDigest&) const = default;
};
FileDigest DigestOf(std::string_view bytes);

// Hands a regular file's bytes to `take` piece by piece, so that no copy of a
// big file is held; an empty piece marks the end, and `take` returning false
// stops the reading. False when the file cannot be opened or read, or is no
// regular file.
bool ReadInPieces(const std::filesystem::path& file,
                  const std::function<bool(std::string_view piece)>& take);

// The running program's file, symbolic links resolved; nothing when the
// system does not say.
std::optional<std::filesystem::path> RunningExecutable();

// Replaces the file's content: a temporary file in the same folder, every
// write checked, flushed and synced, renamed over the file, folder synced;
// the old file's permissions and owner are kept, a new file is the user's
// alone (0600). Returns the new file's stamp. On any failure the old file stays as it
// was, the temporary file is removed and the error is thrown
// ("Impossible de créer le fichier ..." or "Erreur d'écriture dans le flux").
FileStamp ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

// The name of a save's temporary file starts with "~<file name>." and ends
// with ".tmp", which sync engines leave alone.
bool IsTemporaryOf(const std::filesystem::path& file, const std::string& name);

// Removes temporary files that a killed save left beside `file` (never one a
// running save holds), of this naming and of the older ".<file name>.tmp-".
void RemoveStaleTemporaries(const std::filesystem::path& file);

// The lock file of a data file: in the user's runtime folder (or the
// temporary folder), named after a hash of the data file's real path, so that
// nothing travels with a synchronised folder and every copy of the program on
// this machine finds the same lock for one file, whatever path it was given.
std::filesystem::path LockFileOf(const std::filesystem::path& file);

// Holds an exclusive lock on the lock file of `file`, so that copies of the
// program read, merge and write one after another. The data file itself is
// not locked: the rename would go round such a lock.
// Throws the "Impossible de créer le fichier" error for `file` when the lock
// file cannot be made or another copy keeps the lock for `timeoutMs`.
class AgendaFileLock {
  public:
    explicit AgendaFileLock(const std::filesystem::path& file, int timeoutMs = 10000);
    ~AgendaFileLock();
    AgendaFileLock(const AgendaFileLock&) = delete;
    AgendaFileLock& operator=(const AgendaFileLock&) = delete;

  private:
    int fd_ = -1;
};
