#pragma once
// The lock that makes copies of the program read, merge and write one data
// file one after another.

#include <filesystem>
#include <string_view>

#include "core/FileDescriptor.h"

// The lock file of a data file: in the user's runtime folder (or a private
// folder "<prefix><user id>" in the temporary folder), named "<prefix><hash of
// the data file's real path>.lock", so that nothing travels with a
// synchronised folder and every copy of the program on this machine finds the
// same lock for one file, whatever path it was given. The prefix is the
// program's, so the names say whose they are.
std::filesystem::path LockFileOf(const std::filesystem::path& file, std::string_view prefix);

// Holds an exclusive lock on the lock file of `file`, so that copies of the
// program read, merge and write one after another. The data file itself is
// not locked: the rename would go round such a lock.
// Throws the "Impossible de créer le fichier" error for `file` when the lock
// file cannot be made or another copy keeps the lock for `timeoutMs`.
class AgendaFileLock {
  public:
    AgendaFileLock(const std::filesystem::path& file, std::string_view prefix,
                   int timeoutMs = 10000);
    AgendaFileLock(const AgendaFileLock&) = delete;
    AgendaFileLock& operator=(const AgendaFileLock&) = delete;

  private:
    FileDescriptor fd_;
};
