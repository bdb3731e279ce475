#pragma once
// What the program asks of the file system about its data: stamps, reads,
// folder listings, moving a file aside, the running program's path. With
// AtomicFile and AgendaLock, every system call on the data file, its folder
// and its lock is made here, so that a port to another system changes these
// three. (Finding the display's socket at start is the display check's own.)

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FileDescriptor;
struct XXH3_state_s;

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
// The stamp of an open file, whatever its name now; not present when the
// system does not say.
FileStamp StampOf(const FileDescriptor& file);

// Reads a whole file; throws the "Impossible d'ouvrir le fichier" error, or
// the one of a path that is no regular file.
// `stamp`, when given, gets the file's stamp as it was opened.
std::string ReadWholeFile(const std::filesystem::path& file, FileStamp* stamp = nullptr);
// The same when a regular file is there; nothing when there is nothing. A
// path that is no regular file (a folder, a named pipe) throws, and so does
// one the system will not say anything about (in a folder that may not be
// searched), as the file may well be there.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file,
                                             FileStamp* stamp = nullptr);
// The same, handing the bytes to `take` piece by piece, so that a big file is
// never held whole; false when there is no regular file. `stamp` is filled as
// the file is opened, before the first piece. Throws as the one above.
bool ReadFileIfPresent(const std::filesystem::path& file, FileStamp* stamp,
                       const std::function<void(std::string_view piece)>& take);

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
    std::uint64_t hash = 0;
    bool operator==(const FileDigest&) const = default;
};
FileDigest DigestOf(std::string_view bytes);

// The digest of bytes handed over piece by piece: DigestOf the whole.
class PieceDigest {
  public:
    PieceDigest();
    void add(std::string_view piece);
    FileDigest digest() const;

  private:
    struct FreeState {
        void operator()(XXH3_state_s* state) const;
    };
    std::unique_ptr<XXH3_state_s, FreeState> state_;
    std::uint64_t size_ = 0;
};

// Hands a regular file's bytes to `take` piece by piece, so that no copy of a
// big file is held; an empty piece marks the end, and `take` returning false
// stops the reading. False when the file cannot be opened or read, or is no
// regular file.
bool ReadInPieces(const std::filesystem::path& file,
                  const std::function<bool(std::string_view piece)>& take);

// The running program's file, symbolic links resolved; nothing when the
// system does not say.
std::optional<std::filesystem::path> RunningExecutable();

// The folder a file is in; "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& file);
