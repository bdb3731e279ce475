#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "core/AgendaError.h"
#include "core/FileDescriptor.h"

namespace fs = std::filesystem;

namespace {

// The file's name between a prefix and a suffix. Appended piece by piece:
// GCC 12 at -O3 warns (-Wrestrict, wrongly) on "x" + std::string.
std::string AroundName(std::string_view before, const fs::path& file, std::string_view after) {
    std::string name(before);
    name += file.filename().string();
    name += after;
    return name;
}

// "~calepin.dat.<pid>-<random>.tmp": engines skip "~*.tmp" by default.
std::string TemporaryPrefix(const fs::path& file) { return AroundName("~", file, "."); }
constexpr std::string_view kTemporarySuffix = ".tmp";

// The name earlier versions gave: ".calepin.dat.tmp-<pid>-<random>".
std::string OldTemporaryPrefix(const fs::path& file) { return AroundName(".", file, ".tmp-"); }

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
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
FileDescriptor CreateLockedTemporary(const fs::path& target, fs::path& temporary, int& error) {
    const fs::path folder = FolderOf(target);
    std::mt19937_64 generator{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder / (TemporaryPrefix(target) + std::to_string(::getpid()) + "-" +
                              RandomSuffix(generator) + std::string(kTemporarySuffix));
        FileDescriptor fd(::open(temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                 0600));
        if (!fd.isOpen()) {
            if (errno == EEXIST || errno == EINTR) continue;
            error = errno;
            return FileDescriptor();
        }
        // A cleaner may have locked and removed the name between the open and
        // our lock; then start again with a new name.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && fd.isNamed(temporary)) return fd;
    }
    error = EEXIST;
    return FileDescriptor();
}

}  // namespace

FileStamp ReplaceFileContents(const fs::path& file, std::string_view bytes) {
    const fs::path target = ResolveTarget(file);

    // A file we may not write is refused even where the folder would let a
    // rename replace it.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        // A folder or a named pipe in the file's place stays as it is: the
        // rename would replace a pipe.
        if (!S_ISREG(old.st_mode)) throw NotRegularFileError(file, old.st_mode);
        FileDescriptor probe(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (probe.get() < 0) throw FileCreateError(file, errno);
    } else if (errno != ENOENT) {
        throw FileCreateError(file, errno);
    }

    fs::path temporary;
    int error = 0;
    FileDescriptor fd = CreateLockedTemporary(target, temporary, error);
    if (!fd.isOpen()) {
        // The new content is written beside the file first: a folder that
        // refuses it refuses the save, whatever the file's own mode says.
        if (error == EACCES || error == EPERM || error == EROFS)
            throw FolderWriteError(file, target.parent_path(), error);
        throw FileCreateError(file, error);
    }

    // From here on the temporary file goes on any failure.
    auto fail = [&](const AgendaError& failure) {
        ::unlink(temporary.c_str());
        throw failure;
    };
    const mode_t mode = exists ? (old.st_mode & 07777) : kNewFileMode;
    if (exists) (void)::fchown(fd.get(), old.st_uid, old.st_gid);  // only root can; fine if not
    if (::fchmod(fd.get(), mode) != 0) fail(FileCreateError(file, errno));
    if (!WriteAll(fd.get(), bytes, error)) fail(StreamWriteError(file, error));
    while (::fsync(fd.get()) != 0) {
        if (errno != EINTR) fail(StreamWriteError(file, errno));
    }
    // The lock stays until the rename, so no cleaner takes the file before.
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail(FileCreateError(file, errno));
    // Of the file as renamed, so a file put in its place later is told apart.
    const FileStamp stamp = StampOf(fd);
    // The data was synced before the rename; closing can lose nothing now.
    fd.close();
    if (!SyncFolder(FolderOf(target), error)) throw StreamWriteError(file, error);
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
        if (fd.isNamed(it->path())) ::unlink(it->path().c_str());
    }
}
