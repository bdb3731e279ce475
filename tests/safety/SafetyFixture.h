#pragma once
// Ways to make a file or folder unwritable even for root (the immutable flag,
// or the case run as "nobody").

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/AgendaLines.h"
#include "core/AgendaStore.h"
#include "tests/support/TestFiles.h"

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

// What a save of `file` that a FileSizeLimit cut short says.
std::string CutShortMessage(const std::filesystem::path& file);

// Opens the folder to every user, so a case run as nobody may write in it.
void OpenToEveryone(const std::filesystem::path& folder);

// One running copy of the program: its list and its store of the file.
struct Copy {
    explicit Copy(std::filesystem::path path) : file(std::move(path)), store(file) {}
    AgendaList list{"fr"};
    std::filesystem::path file;
    AgendaStore store;

    void load();
    // The day editor: the day's lines out, `keep` of them back plus `add`.
    void edit(TDateTime day, const std::vector<std::string>& keep,
              const std::vector<std::string>& add);
    std::vector<std::string> lines() const { return {list.begin(), list.end()}; }
};

// Lines as the file holds them: each followed by CR LF.
std::string Text(const std::vector<std::string>& lines);
