#include "SafetyFixture.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "AgendaError.h"

namespace fs = std::filesystem;

namespace {

bool SetImmutable(const fs::path& target, bool on) {
    int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Clears flags a failed test may have left, so the folder can go.
void Unprotect(const fs::path& folder) {
    std::error_code ec;
    SetImmutable(folder, false);
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        SetImmutable(it->path(), false);
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

}  // namespace

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/calepin-safety-XXXXXX";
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
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

WriteProtection::WriteProtection(const fs::path& target) : target_(target) {
    struct stat info {};
    ::stat(target.c_str(), &info);
    oldMode_ = info.st_mode & 07777;
    if (::geteuid() == 0 && !std::getenv("CALEPIN_TEST_NO_IMMUTABLE") &&
        SetImmutable(target, true)) {
        immutable_ = true;
        return;
    }
    ::chmod(target.c_str(), oldMode_ & ~0222u);
    asNobody_ = ::geteuid() == 0;
}

WriteProtection::~WriteProtection() {
    if (immutable_)
        SetImmutable(target_, false);
    else
        ::chmod(target_.c_str(), oldMode_);
}

std::string ErrorOf(const std::function<void()>& action, bool asNobody) {
    auto run = [&]() -> std::string {
        try {
            action();
            return "";
        } catch (const AgendaError& error) {
            return error.what();
        }
    };
    if (!asNobody) return run();
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
    pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const gid_t nogroup = 65534;
        if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        std::string message = run();
        if (::write(channel[1], message.data(), message.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the case run as nobody did not finish");
    return message;
}

void OpenToEveryone(const fs::path& folder) { ::chmod(folder.c_str(), 0777); }

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}
