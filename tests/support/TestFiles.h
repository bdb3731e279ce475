#pragma once
// Files for tests that need no window system: a private folder per test, whole
// files written and read as bytes, a file size limit.

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

// A private folder, removed with all it holds (write protection included).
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

// Sets or clears the immutable flag (root only); false when refused.
bool SetImmutable(const std::filesystem::path& target, bool on);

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
