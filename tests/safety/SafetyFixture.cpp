/*
 * Makes saves fail on purpose and captures the message, so tests can compare it with exact text. A
 * WriteProtection has to stay alive during the ErrorOf call it affects, and its asNobody() goes
 * into that call because root ignores mode bits. Copy pairs a list with a store: load() fills the
 * list, edit() changes one day and saves.
 */
#include "SafetyFixture.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/AgendaError.h"
#include "core/AgendaFile.h"

namespace fs = std::filesystem;

WriteProtection::WriteProtection(const fs::path& target) : target_(target) {
    struct stat info {};
    ::stat(target.c_str(), &info);
    // Kept for the destructor: where mode bits are used, 0664 becomes 0444 until then.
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
        // Groups go first: after setuid the process no longer has the right to change them.
        if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        std::string message = run();
        if (::write(channel[1], message.data(), message.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    // Reads to the end before waiting, since a child blocked on a full pipe would never exit.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A failed child must not pass for the empty message that means success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the case run as nobody did not finish");
    return message;
}

std::string CutShortMessage(const fs::path& file) {
    return "Erreur d'écriture dans le fichier \"" + file.string() +
           "\". Le fichier est trop volumineux.";
}

void OpenToEveryone(const fs::path& folder) { ::chmod(folder.c_str(), 0777); }

void Copy::load() { store.load(list); }

void Copy::edit(TDateTime day, const std::vector<std::string>& keep,
                const std::vector<std::string>& add) {
    std::vector<std::string> taken = TakeDayRecords(list, day);
    // Only lines the day already had come back: taken {a, b} with keep {b, x} restores b and
    // ignores x.
    for (const std::string& line : taken)
        if (std::find(keep.begin(), keep.end(), line) != keep.end()) AddAgendaLine(list, line);
    for (const std::string& line : add) AddAgendaLine(list, line);
    store.saveDayEdit(list, day, taken);
}

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
