#pragma once
// An open file descriptor that closes on every path out, so no early return
// or exception leaks one.

#include <filesystem>
#include <utility>

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Takes a new descriptor, closing the one held.
    void reset(int fd);
    // Closes now, which also releases a lock held on it.
    void close();

    // Whether `name` still names the regular file open here: a cleaner that
    // locked and removed it, or a file put in its place, says no.
    bool isNamed(const std::filesystem::path& name) const;

  private:
    int fd_;
};
