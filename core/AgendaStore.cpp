#include "AgendaStore.h"

#include <algorithm>
#include <functional>

#include "AgendaFile.h"
#include "Clock.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Without(std::vector<std::string> lines,
                                 const std::vector<std::string>& removed) {
    std::erase_if(lines, [&](const std::string& line) {
        return std::find(removed.begin(), removed.end(), line) != removed.end();
    });
    return lines;
}

// Puts the file's present lines into `lines` and applies this copy's changes
// to each unsaved day: the lines it removed go, the lines it added come.
// Lines that another copy added or changed meanwhile stay.
void MergeInto(AgendaList& lines, const std::map<std::string, std::vector<std::string>>& unsaved,
               std::string_view fileBytes) {
    std::vector<std::string> removed, added;
    for (const auto& [dayKey, before] : unsaved) {
        std::vector<std::string> now = lines.linesOfDay(dayKey);
        for (const std::string& line : Without(before, now)) removed.push_back(line);
        for (std::string& line : Without(std::move(now), before)) added.push_back(std::move(line));
    }
    lines.clear();
    lines.addAll(SplitAgendaText(fileBytes));
    for (const std::string& line : removed) lines.removeExact(line);
    for (std::string& line : added) lines.add(std::move(line));
}

// Looks through the file's text, fed piece by piece, for a line that starts
// with `dayKey` and is not acknowledged.
class PendingLineFinder {
  public:
    explicit PendingLineFinder(std::string dayKey)
        : key_(std::move(dayKey)), search_(key_.begin(), key_.end()) {}

    // Takes the next piece (empty at the end); false once the answer is known.
    bool take(std::string_view piece) {
        buffer_.append(piece);
        std::string_view text = buffer_;
        bool atEnd = piece.empty();
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
            text = text.substr(0, nul);  // a NUL ends the text
            atEnd = true;
        }
        for (auto hit = std::search(text.begin(), text.end(), search_); hit != text.end();
             hit = std::search(hit + 1, text.end(), search_)) {
            const auto at = static_cast<std::size_t>(hit - text.begin());
            const bool lineStart =
                at == 0 ? startOfFile_ : text[at - 1] == '\r' || text[at - 1] == '\n';
            if (!lineStart) continue;
            std::string_view head = text.substr(at, kDecidingBytes);
            head = head.substr(0, head.find_first_of("\r\n"));
            if (head.size() < kDecidingBytes && at + head.size() == text.size() && !atEnd)
                break;  // the rest of the line comes with the next piece
            if (!Acknowledged(head)) {
                found_ = true;
                return false;
            }
        }
        if (atEnd) return false;
        // Keeps the byte before a possible line start and the ones that decide it.
        if (buffer_.size() > kDecidingBytes + 1) {
            buffer_.erase(0, buffer_.size() - (kDecidingBytes + 1));
            startOfFile_ = false;
        }
        return true;
    }
    bool found() const { return found_; }

  private:
    static constexpr std::size_t kDecidingBytes = 13;  // the day key up to the done flag
    std::string key_;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> search_;
    std::string buffer_;
    bool startOfFile_ = true;
    bool found_ = false;
};

}  // namespace

AgendaStore::AgendaStore(fs::path file) : file_(std::move(file)) {}

bool AgendaStore::load(AgendaList& lines) {
    digest_.reset();
    unsaved_.clear();
    removeStaleTemporaries();
    std::optional<std::string> bytes = ReadFileIfPresent(file_);
    if (!bytes) return false;
    // What the loader got, not what the file holds later: another copy may
    // write in between, and its lines must not be overwritten.
    digest_ = DigestOf(*bytes);
    LoadAgendaText(lines, std::move(*bytes));
    return true;
}

void AgendaStore::save(const AgendaList& lines) { write(lines); }

void AgendaStore::write(const AgendaList& lines) {
    std::string bytes = JoinAgendaText(lines);
    ReplaceFileContents(file_, bytes);
    digest_ = DigestOf(bytes);
    unsaved_.clear();
}

void AgendaStore::saveDayEdit(AgendaList& lines, TDateTime day,
                              const std::vector<std::string>& taken) {
    // Of several edits of a day between two saves, the first one's lines are
    // the ones the file holds.
    unsaved_.try_emplace(DayKey(day), taken);

    AgendaFileLock lock(file_);
    std::optional<std::string> fileBytes = ReadFileIfPresent(file_);
    // A file that vanished since it was read is written anew from our list.
    if (!fileBytes || digest_ == DigestOf(*fileBytes)) {
        write(lines);
        return;
    }
    std::vector<std::string> edited(lines.begin(), lines.end());
    try {
        MergeInto(lines, unsaved_, *fileBytes);
        write(lines);
    } catch (...) {
        lines.clear();
        lines.addAll(std::move(edited));
        throw;
    }
}

bool AgendaStore::mayHavePendingToday() const {
    PendingLineFinder finder(DayKey(Today()));
    // A file that cannot be read is left to the load, which says why.
    if (!ReadInPieces(file_, [&finder](std::string_view piece) { return finder.take(piece); }))
        return true;
    return finder.found();
}

void AgendaStore::removeStaleTemporaries() const { RemoveStaleTemporaries(file_); }
