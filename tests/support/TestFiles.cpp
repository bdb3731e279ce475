/*
 * Gives tests a throwaway folder, byte-exact file access and a file size limit for the whole
 * process, using Linux calls. TempFolder and FileSizeLimit undo their effect in their destructors,
 * so their scope decides how long it lasts. Removing a folder goes through SetImmutable first,
 * because a flag left on would block the deletion.
 */
#include "tests/support/TestFiles.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Clears flags a failed test may have left, so the folder can go.
void Unprotect(const fs::path& folder) {
    std::error_code ec;
    SetImmutable(folder, false);
    // Each entry is unlocked before increment descends into it, so a subfolder left unreadable can
    // be opened in time.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        SetImmutable(it->path(), false);
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

}  // namespace

bool SetImmutable(const fs::path& target, bool on) {
    // O_NONBLOCK keeps the open from waiting when the target is a pipe.
    int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first so that the others survive the change.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/calepin-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    Unprotect(path_);
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(path_))
        result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail only when pushed out, so the flush is what reveals a short write.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    // The hard limit stays as it was, which lets the destructor raise the soft one again.
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
}

// The limit is lifted before the handler returns, so the signal stays ignored as long as the limit
// holds.
FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}
