#include "core/AgendaFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/Memory.h"

std::filesystem::path AgendaFile(const std::filesystem::path& executable) {
    const std::string extension = executable.filename().extension().string();
    std::string text = executable.string();
    if (extension.size() == 4) {  // "." and three characters
        text.replace(text.size() - 3, 3, "dat");
    } else {
        text += ".dat";
    }
    return text;
}

std::string ApplicationTitle(const std::filesystem::path& executable) {
    std::string title = executable.filename().string();
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c < 0x80) title[i] = static_cast<char>(std::tolower(c));
    }
    return title;
}

namespace {

// The first `byte` in [from, end), or end.
const char* Find(const char* from, const char* end, char byte) {
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

// How much of the first piece shows the lines' length.
constexpr std::size_t kSampleSize = std::size_t{1} << 16;
// Past this many lines the table grows as it fills: a size read from a
// damaged or sparse file must not reserve the memory at once.
constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 22;
// Below this many lines the table's page faults do not matter.
constexpr std::uint64_t kPrefaultLines = 4096;

}  // namespace

std::vector<std::string> SplitAgendaText(std::string_view bytes) {
    AgendaTextSplitter splitter;
    splitter.add(bytes, bytes.size());
    return splitter.finish();
}

void AgendaTextSplitter::add(std::string_view piece, std::uint64_t expectedBytes) {
    if (stopped_) return;
    const std::size_t nul = piece.find('\0');
    if (nul != std::string_view::npos) {
        piece = piece.substr(0, nul);
        stopped_ = true;
    }
    if (crEnded_ && !piece.empty()) {
        crEnded_ = false;
        if (piece.front() == '\n') piece.remove_prefix(1);
    }
    if (!reserved_ && expectedBytes > 0 && !sink_) reserveFor(piece, expectedBytes);
    const char* const end = piece.data() + piece.size();
    // memchr finds the next CR and the next LF; each is looked for again
    // only once the cut has passed it.
    const char* start = piece.data();
    const char* cr = Find(start, end, '\r');
    const char* lf = Find(start, end, '\n');
    while (start != end) {
        if (cr < start) cr = Find(start, end, '\r');
        if (lf < start) lf = Find(start, end, '\n');
        const char* at = std::min(cr, lf);
        if (at == end) {
            open_.append(start, end);
            break;
        }
        if (open_.empty()) {
            putLine(std::string_view(start, static_cast<std::size_t>(at - start)));
        } else {
            open_.append(start, at);
            putLine(open_);
            open_.clear();
        }
        start = at + 1;
        // CR LF is one end, also when the LF starts the next piece.
        if (*at == '\r' && start == end) crEnded_ = true;
        if (*at == '\r' && start != end && *start == '\n') ++start;
    }
}

void AgendaTextSplitter::reserveFor(std::string_view sample, std::uint64_t expectedBytes) {
    // The line ends of the first piece, scaled to the whole text, and an
    // eighth more: a big file must not move its line table again and again.
    reserved_ = true;
    sample = sample.substr(0, kSampleSize);
    if (sample.empty()) return;
    const char* const end = sample.data() + sample.size();
    std::uint64_t breaks = 0;
    for (const char byte : {'\n', '\r'}) {
        for (const char* at = Find(sample.data(), end, byte); at != end;
             at = Find(at + 1, end, byte))
            ++breaks;
        if (breaks > 0) break;  // CR LF counted once
    }
    if (breaks == 0) return;  // one long line so far: the table grows as it fills
    const std::uint64_t bytesPerLine = std::max<std::uint64_t>(1, sample.size() / breaks);
    const std::uint64_t expected = std::min(expectedBytes / bytesPerLine + 1, kMaxReserve);
    lines_.reserve(static_cast<std::size_t>(expected + expected / 8));
    // The table is filled at once: its expected part is mapped in one call,
    // never more than the file's size, whatever the first piece suggested.
    const std::uint64_t prefault = std::min(expected * sizeof(std::string), expectedBytes);
    if (expected >= kPrefaultLines) PrefaultForWriting(lines_.data(), prefault);
}

void AgendaTextSplitter::putLine(std::string_view line) {
    if (sink_) {
        sink_(line);
    } else {
        lines_.emplace_back(line);
    }
}

std::vector<std::string> AgendaTextSplitter::finish() {
    if (!open_.empty()) putLine(open_);  // last line without a break
    std::vector<std::string> lines = std::move(lines_);
    *this = AgendaTextSplitter(std::move(sink_));
    return lines;
}

std::string JoinAgendaText(const AgendaList& lines) {
    std::size_t total = 0;
    for (const std::string& line : lines) total += line.size() + 2;
    std::string text;
    text.reserve(total);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}
