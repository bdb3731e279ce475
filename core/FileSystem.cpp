#include "core/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include "core/AgendaError.h"
#include "core/FileDescriptor.h"

namespace fs = std::filesystem;

namespace {

FileStamp StampFrom(const struct stat& info) {
    FileStamp stamp;
    stamp.present = S_ISREG(info.st_mode);
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

// Opens a file to read it; throws the "Impossible d'ouvrir le fichier" error,
// or the one of a path that is no regular file. `info` gets what fstat says
// of it, zeroed when it says nothing.
FileDescriptor OpenToRead(const fs::path& file, struct stat& info, FileStamp* stamp) {
    // Not blocking: a named pipe in the file's place must not hang the reader.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) throw FileOpenError(file, errno);
    const bool known = ::fstat(fd.get(), &info) == 0;
    if (!known) info = {};
    if (known && !S_ISREG(info.st_mode)) throw NotRegularFileError(file, info.st_mode);
    if (stamp != nullptr) *stamp = known ? StampFrom(info) : FileStamp{};
    return fd;
}

// One read, again when a signal interrupts it: the bytes read, 0 at the end,
// -1 on an error.
ssize_t ReadSome(const FileDescriptor& fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd.get(), into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Whether a regular file is there. Throws when something else is (a folder,
// a named pipe: never taken for a missing file, which a save would create),
// and when the system will not say, as the file may well be there.
bool RegularFileThere(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        throw FileOpenError(file, errno);
    }
    if (!S_ISREG(info.st_mode)) throw NotRegularFileError(file, info.st_mode);
    return true;
}

constexpr std::size_t kPieceSize = std::size_t{1} << 16;

// Hands an open file's bytes to `take` a piece at a time, then an empty
// piece; `take` returning false stops. Small pieces stay in the processor's
// cache and in the heap: the file's text is never held whole. Returns 0, or
// the errno of a failed read.
int ReadEachPiece(const FileDescriptor& fd, const std::function<bool(std::string_view)>& take) {
    std::vector<char> piece(kPieceSize);
    for (;;) {
        const ssize_t got = ReadSome(fd, piece.data(), piece.size());
        if (got < 0) return errno;
        if (!take(std::string_view(piece.data(), static_cast<std::size_t>(got))) || got == 0)
            return 0;
    }
}

}  // namespace

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

FileDigest DigestOf(std::string_view bytes) {
    return {bytes.size(), XXH3_64bits(bytes.data(), bytes.size())};
}

void PieceDigest::FreeState::operator()(XXH3_state_s* state) const { XXH3_freeState(state); }

PieceDigest::PieceDigest() : state_(XXH3_createState()) {
    if (state_ == nullptr) throw std::bad_alloc();
    XXH3_64bits_reset(state_.get());
}

void PieceDigest::add(std::string_view piece) {
    XXH3_64bits_update(state_.get(), piece.data(), piece.size());
    size_ += piece.size();
}

FileDigest PieceDigest::digest() const { return {size_, XXH3_64bits_digest(state_.get())}; }

FileStamp StampOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    return StampFrom(info);
}

FileStamp StampOf(const FileDescriptor& file) {
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return {};
    return StampFrom(info);
}

std::string ReadWholeFile(const fs::path& file, FileStamp* stamp) {
    struct stat info {};
    const FileDescriptor fd = OpenToRead(file, info, stamp);
    // Read straight into the text: no second copy of a big file. The size is
    // only a first guess, as the file may grow or shrink while we read.
    std::string bytes;
    std::size_t capacity = kPieceSize;
    if (S_ISREG(info.st_mode) && info.st_size > 0)
        capacity = static_cast<std::size_t>(info.st_size) + 1;  // + 1 to see the end at once
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(std::max(capacity, bytes.size() * 2));
        const ssize_t got = ReadSome(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0) throw FileOpenError(file, errno);
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

std::optional<std::string> ReadFileIfPresent(const fs::path& file, FileStamp* stamp) {
    if (stamp != nullptr) *stamp = {};
    if (!RegularFileThere(file)) return std::nullopt;
    return ReadWholeFile(file, stamp);
}

bool ReadFileIfPresent(const fs::path& file, FileStamp* stamp,
                       const std::function<void(std::string_view piece)>& take) {
    if (stamp != nullptr) *stamp = {};
    if (!RegularFileThere(file)) return false;
    struct stat info {};
    const FileDescriptor fd = OpenToRead(file, info, stamp);
    const int error = ReadEachPiece(fd, [&take](std::string_view piece) {
        if (!piece.empty()) take(piece);
        return true;
    });
    if (error != 0) throw FileOpenError(file, error);
    return true;
}

std::vector<std::string> RegularFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && !it->is_symlink(typeError))
            names.push_back(it->path().filename().string());
    }
    return names;
}

bool MoveIntoSubfolder(const fs::path& file, const std::string& subfolder) {
    const fs::path into = FolderOf(file) / subfolder;
    if (::mkdir(into.c_str(), 0700) != 0 && errno != EEXIST) return false;
    const std::string stem = file.stem().string(), extension = file.extension().string();
    for (int number = 1; number < 1000; ++number) {
        const fs::path target =
            into / (number == 1 ? file.filename().string()
                                : stem + " (" + std::to_string(number) + ")" + extension);
        // Never over a file already there, even one that appears meanwhile.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without that kind of rename: look first.
        struct stat info {};
        if (::lstat(target.c_str(), &info) == 0) continue;
        return ::rename(file.c_str(), target.c_str()) == 0;
    }
    return false;
}

bool ReadInPieces(const fs::path& file, const std::function<bool(std::string_view)>& take) {
    // Not blocking: a named pipe in the file's place must not hang the start.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ReadEachPiece(fd, take) == 0;
}

std::optional<fs::path> RunningExecutable() {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return std::nullopt;
    return executable;
}
