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

// Reads a whole file; throws the "Impossible d'ouvrir le fichier" error.
std::string ReadWholeFile(const std::filesystem::path& file);
// The same when a regular file is there; nothing when there is none. A path
// the system will not say anything about (a folder that may not be searched)
// throws, as the file may well be there.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file);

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
// the old file's permissions are kept. On any failure the old file stays as it
// was, the temporary file is removed and the error is thrown
// ("Impossible de créer le fichier ..." or "Erreur d'écriture dans le flux").
void ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

// Removes temporary files that a killed save left beside `file` (never one a
// running save holds).
void RemoveStaleTemporaries(const std::filesystem::path& file);

// Holds an exclusive lock on a lock file beside `file` ("<file>.lock"), so
// that copies of the program read, merge and write one after another. The
// data file itself is not locked: the rename would go round such a lock.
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
