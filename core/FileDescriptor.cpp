/*
 * Closes whatever is held before taking another descriptor, and matches an open file to a path by
 * inode and device.
 */
#include "core/FileDescriptor.h"

#include <sys/stat.h>
#include <unistd.h>

void FileDescriptor::reset(int fd) {
    close();
    fd_ = fd;
}

void FileDescriptor::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FileDescriptor::isNamed(const std::filesystem::path& name) const {
    struct stat byDescriptor {
    }, byName{};
    // lstat does not follow links, so a symbolic link to the open file says no.
    return ::fstat(fd_, &byDescriptor) == 0 && S_ISREG(byDescriptor.st_mode) &&
           ::lstat(name.c_str(), &byName) == 0 && byDescriptor.st_ino == byName.st_ino &&
           byDescriptor.st_dev == byName.st_dev;
}
