#include "core/AgendaLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/AgendaError.h"
#include "core/AgendaIdentity.h"

namespace fs = std::filesystem;

namespace {

// Without a runtime folder: a folder of this user's own in the temporary
// folder, so no other user can create or hold our lock there. When that
// cannot be had, the data file's own folder, where the lock lived before.
fs::path PrivateTemporaryFolder(const fs::path& file, std::string_view prefix) {
    std::error_code ec;
    fs::path temporary = fs::temp_directory_path(ec);
    if (ec) temporary = "/tmp";
    const fs::path folder = temporary / (std::string(prefix) + std::to_string(::getuid()));
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 077) == 0)
        return folder;
    return fs::absolute(file, ec).parent_path();
}

}  // namespace

fs::path LockFileOf(const fs::path& file, std::string_view prefix) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path folder = runtime != nullptr && runtime[0] == '/'
                                ? fs::path(runtime)
                                : PrivateTemporaryFolder(file, prefix);
    return folder / (std::string(prefix) + AgendaIdentity(file) + ".lock");
}

AgendaFileLock::AgendaFileLock(const fs::path& file, std::string_view prefix, int timeoutMs) {
    const fs::path lockFile = LockFileOf(file, prefix);
    fd_.reset(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (!fd_.isOpen()) {
        // Another user's lock file still locks when opened for reading. When
        // that fails too, the first reason is the one to tell: in a read-only
        // folder it is "access denied", not "no such file".
        const int error = errno;
        if (error == EACCES)
            fd_.reset(::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
        if (!fd_.isOpen()) throw FileCreateError(file, error);
    }
    // Another copy holds the lock only for one save; waiting without limit
    // would freeze this window behind a hung copy.
    for (int waited = 0;; waited += 5) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return;
        int error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) || waited >= timeoutMs) {
            throw FileCreateError(file, error == EWOULDBLOCK ? EBUSY : error);
        }
        ::usleep(5000);
    }
}
