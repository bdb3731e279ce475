#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "AgendaError.h"

namespace fs = std::filesystem;

namespace {

// Closes on every path out, so no early return leaks a descriptor.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, which also releases a lock held on it.
    void close() {
        ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// "~calepin.dat.<pid>-<random>.tmp": engines skip "~*.tmp" by default.
std::string TemporaryPrefix(const fs::path& file) { return "~" + file.filename().string() + "."; }
constexpr std::string_view kTemporarySuffix = ".tmp";

// The name earlier versions gave: ".calepin.dat.tmp-<pid>-<random>".
std::string OldTemporaryPrefix(const fs::path& file) {
    return "." + file.filename().string() + ".tmp-";
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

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

// FNV-1a: the same value in every build, unlike std::hash.
std::uint64_t StableHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string RandomSuffix(std::mt19937_64& generator) {
    static const char digits[] = "0123456789abcdef";
    std::string suffix;
    std::uint64_t value = generator();
    for (int i = 0; i < 12; ++i, value >>= 4) suffix += digits[value & 15];
    return suffix;
}

// Writes everything or fails: a short write is retried with what is left, and
// a write that makes no progress counts as an error.
bool WriteAll(int fd, std::string_view bytes, int& error) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        std::size_t chunk = left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30);
        ssize_t written = ::write(fd, data, chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (written == 0) {
            error = ENOSPC;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool SyncFolder(const fs::path& folder, int& error) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        error = errno;
        return false;
    }
    while (::fsync(dir.get()) != 0) {
        if (errno == EINTR) continue;
        // Some file systems cannot sync a folder; the rename stands all the same.
        if (errno == EINVAL || errno == EROFS) return true;
        error = errno;
        return false;
    }
    return true;
}

// A personal agenda is nobody else's business.
constexpr mode_t kNewFileMode = 0600;

// A symbolic link stays a link: the file it points to is the one replaced.
fs::path ResolveTarget(const fs::path& file) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        fs::path target = fs::canonical(file, ec);
        if (!ec) return target;
    }
    return file;
}

// Creates and locks a new temporary file beside `target`. The lock tells
// RemoveStaleTemporaries of another copy that this file is being written.
int CreateLockedTemporary(const fs::path& target, fs::path& temporary, int& error) {
    const fs::path folder = FolderOf(target);
    std::mt19937_64 generator{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder / (TemporaryPrefix(target) + std::to_string(::getpid()) + "-" +
                              RandomSuffix(generator) + std::string(kTemporarySuffix));
        int fd = ::open(temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            error = errno;
            return -1;
        }
        // A cleaner may have locked and removed the name between the open and
        // our lock; then start again with a new name.
        struct stat byDescriptor {
        }, byName{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &byDescriptor) == 0 &&
            ::lstat(temporary.c_str(), &byName) == 0 && byDescriptor.st_ino == byName.st_ino &&
            byDescriptor.st_dev == byName.st_dev) {
            return fd;
        }
        ::close(fd);
    }
    error = EEXIST;
    return -1;
}

}  // namespace

FileDigest DigestOf(std::string_view bytes) {
    return {bytes.size(), std::hash<std::string_view>{}(bytes)};
}

FileStamp StampOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    return StampFrom(info);
}

std::string ReadWholeFile(const fs::path& file, FileStamp* stamp) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) throw FileOpenError(file, errno);
    // Read straight into the text: no second copy of a big file. The size is
    // only a first guess, as the file may grow or shrink while we read.
    std::string bytes;
    struct stat info {};
    std::size_t capacity = 1 << 16;
    const bool known = ::fstat(fd.get(), &info) == 0;
    if (stamp != nullptr) *stamp = known ? StampFrom(info) : FileStamp{};
    if (known && S_ISREG(info.st_mode) && info.st_size > 0)
        capacity = static_cast<std::size_t>(info.st_size) + 1;  // + 1 to see the end at once
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(std::max(capacity, bytes.size() * 2));
        const ssize_t got = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileOpenError(file, errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

std::optional<std::string> ReadFileIfPresent(const fs::path& file, FileStamp* stamp) {
    if (stamp != nullptr) *stamp = {};
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw FileOpenError(file, errno);
    }
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return ReadWholeFile(file, stamp);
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
    std::vector<char> piece(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(fd.get(), piece.data(), piece.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!take(std::string_view(piece.data(), static_cast<std::size_t>(got))) || got == 0)
            return true;
    }
}

std::optional<fs::path> RunningExecutable() {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return std::nullopt;
    return executable;
}

FileStamp ReplaceFileContents(const fs::path& file, std::string_view bytes) {
    const fs::path target = ResolveTarget(file);

    // A file we may not write is refused even where the folder would let a
    // rename replace it.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        FileDescriptor probe(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (probe.get() < 0) throw FileCreateError(file, errno);
        if (!S_ISREG(old.st_mode)) throw FileCreateError(file, EISDIR);
    } else if (errno != ENOENT) {
        throw FileCreateError(file, errno);
    }

    fs::path temporary;
    int error = 0;
    FileDescriptor fd(CreateLockedTemporary(target, temporary, error));
    if (fd.get() < 0) throw FileCreateError(file, error);

    // From here on the temporary file goes on any failure.
    auto fail = [&](const AgendaError& failure) {
        ::unlink(temporary.c_str());
        throw failure;
    };
    const mode_t mode = exists ? (old.st_mode & 07777) : kNewFileMode;
    if (exists) (void)::fchown(fd.get(), old.st_uid, old.st_gid);  // only root can; fine if not
    if (::fchmod(fd.get(), mode) != 0) fail(FileCreateError(file, errno));
    if (!WriteAll(fd.get(), bytes, error)) fail(StreamWriteError());
    while (::fsync(fd.get()) != 0) {
        if (errno != EINTR) fail(StreamWriteError());
    }
    // The lock stays until the rename, so no cleaner takes the file before.
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail(FileCreateError(file, errno));
    // Of the file as renamed, so a file put in its place later is told apart.
    struct stat written {};
    const FileStamp stamp = ::fstat(fd.get(), &written) == 0 ? StampFrom(written) : FileStamp{};
    // The data was synced before the rename; closing can lose nothing now.
    fd.close();
    if (!SyncFolder(FolderOf(target), error)) throw StreamWriteError();
    return stamp;
}

bool IsTemporaryOf(const fs::path& file, const std::string& name) {
    const std::string prefix = TemporaryPrefix(file);
    return name.size() > prefix.size() + kTemporarySuffix.size() && StartsWith(name, prefix) &&
           name.compare(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(),
                        kTemporarySuffix) == 0;
}

void RemoveStaleTemporaries(const fs::path& file) {
    const fs::path target = ResolveTarget(file);
    const fs::path folder = FolderOf(target);
    const std::string oldPrefix = OldTemporaryPrefix(target);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryOf(target, name) && !StartsWith(name, oldPrefix)) continue;
        FileDescriptor fd(
            ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0) continue;
        // A running save holds its lock until after its rename.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        struct stat byDescriptor {
        }, byName{};
        if (::fstat(fd.get(), &byDescriptor) == 0 && S_ISREG(byDescriptor.st_mode) &&
            ::lstat(it->path().c_str(), &byName) == 0 && byDescriptor.st_ino == byName.st_ino &&
            byDescriptor.st_dev == byName.st_dev) {
            ::unlink(it->path().c_str());
        }
    }
}

namespace {

// Without a runtime folder: a folder of this user's own in the temporary
// folder, so no other user can create or hold our lock there. When that
// cannot be had, the data file's own folder, where the lock lived before.
fs::path PrivateTemporaryFolder(const fs::path& file) {
    std::error_code ec;
    fs::path temporary = fs::temp_directory_path(ec);
    if (ec) temporary = "/tmp";
    const fs::path folder = temporary / ("calepin-" + std::to_string(::getuid()));
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 077) == 0)
        return folder;
    return fs::absolute(file, ec).parent_path();
}

}  // namespace

fs::path LockFileOf(const fs::path& file) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec) real = file;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path folder =
        runtime != nullptr && runtime[0] == '/' ? fs::path(runtime) : PrivateTemporaryFolder(file);
    char name[64];
    std::snprintf(name, sizeof name, "calepin-%016llx.lock",
                  static_cast<unsigned long long>(StableHash(real.string())));
    return folder / name;
}

AgendaFileLock::AgendaFileLock(const fs::path& file, int timeoutMs) {
    const fs::path lockFile = LockFileOf(file);
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd_ < 0) {
        // Another user's lock file still locks when opened for reading. When
        // that fails too, the first reason is the one to tell: in a read-only
        // folder it is "access denied", not "no such file".
        const int error = errno;
        if (error == EACCES)
            fd_ = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) throw FileCreateError(file, error);
    }
    // Another copy holds the lock only for one save; waiting without limit
    // would freeze this window behind a hung copy.
    for (int waited = 0;; waited += 5) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        int error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) || waited >= timeoutMs) {
            ::close(fd_);
            throw FileCreateError(file, error == EWOULDBLOCK ? EBUSY : error);
        }
        ::usleep(5000);
    }
}

AgendaFileLock::~AgendaFileLock() { ::close(fd_); }
