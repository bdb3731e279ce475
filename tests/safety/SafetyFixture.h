#pragma once
// A private folder per test and ways to make a file or folder unwritable even
// for root (the immutable flag, or the case run as "nobody").

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Names in the folder, sorted.
    std::vector<std::string> names() const;

  private:
    std::filesystem::path path_;
};

void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& file);

// Takes write access away from a file or folder while it lives. As root,
// where the immutable flag is refused, mode bits are cleared instead and
// `asNobody()` says that the case must run through RunAsNobody.
class WriteProtection {
  public:
    explicit WriteProtection(const std::filesystem::path& target);
    ~WriteProtection();
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;
    bool asNobody() const { return asNobody_; }

  private:
    std::filesystem::path target_;
    bool immutable_ = false;
    bool asNobody_ = false;
    unsigned oldMode_ = 0;
};

// Runs `action` and returns the message of the AgendaError it throws, or ""
// when it succeeds. With `asNobody`, runs it in a child process as nobody.
std::string ErrorOf(const std::function<void()>& action, bool asNobody = false);

// Opens the folder to every user, so a case run as nobody may write in it.
void OpenToEveryone(const std::filesystem::path& folder);

// A file size limit while it lives: writes beyond it come up short (the
// SIGXFSZ that would end the process is ignored meanwhile).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};
