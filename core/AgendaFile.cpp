#include "core/AgendaFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/AgendaRecord.h"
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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The other byte of a two-byte line end.
char Partner(char end) { return end == '\r' ? '\n' : '\r'; }

// How much of the first piece shows the lines' length.
constexpr std::size_t kSampleSize = std::size_t{1} << 16;
// Past this many lines the table grows as it fills: a size read from a
// damaged or sparse file must not reserve the memory at once.
constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 22;
// Below this many lines the table's page faults do not matter.
constexpr std::uint64_t kPrefaultLines = 4096;

}  // namespace

AgendaText ReadAgendaText(std::string_view bytes) {
    AgendaTextSplitter splitter;
    splitter.add(bytes, bytes.size());
    return splitter.finish();
}

std::vector<std::string> SplitAgendaText(std::string_view bytes) {
    return ReadAgendaText(bytes).lines;
}

void AgendaTextSplitter::add(std::string_view piece, std::uint64_t expectedBytes) {
    if (piece.empty()) return;
    if (endedWith_ != 0) {
        if (piece.front() == Partner(endedWith_)) piece.remove_prefix(1);
        endedWith_ = 0;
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
        // CR LF and LF CR are one end each, also when the pair spans two pieces.
        if (start == end) {
            endedWith_ = *at;
        } else if (*start == Partner(*at)) {
            ++start;
        }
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
    text_.lines.reserve(static_cast<std::size_t>(expected + expected / 8));
    // The table is filled at once: its expected part is mapped in one call,
    // never more than the file's size, whatever the first piece suggested.
    const std::uint64_t prefault = std::min(expected * sizeof(std::string), expectedBytes);
    if (expected >= kPrefaultLines) PrefaultForWriting(text_.lines.data(), prefault);
}

void AgendaTextSplitter::putLine(std::string_view line) {
    // A record that an editor saved as UTF-8 starts with the mark; it would
    // hide the record from its day.
    if (line.starts_with(kByteOrderMark) && HasDayKeyShape(line.substr(kByteOrderMark.size())))
        line.remove_prefix(kByteOrderMark.size());
    if (line.find('\0') != std::string_view::npos) {
        if (!sink_) text_.unreadable.emplace_back(line);
    } else if (sink_) {
        sink_(line);
    } else {
        text_.lines.emplace_back(line);
    }
}

AgendaText AgendaTextSplitter::finish() {
    if (!open_.empty()) putLine(open_);  // last line without a break
    AgendaText text = std::move(text_);
    *this = AgendaTextSplitter(std::move(sink_));
    return text;
}

std::string JoinAgendaText(const AgendaList& lines) { return JoinAgendaText(lines, {}); }

std::string JoinAgendaText(const AgendaList& lines, const std::vector<std::string>& unreadable) {
    std::size_t total = 0;
    for (const std::string& line : lines) total += line.size() + 2;
    for (const std::string& line : unreadable) total += line.size() + 2;
    std::string text;
    text.reserve(total);
    const auto append = [&text](const std::string& line) {
        text += line;
        text += "\r\n";
    };
    std::for_each(lines.begin(), lines.end(), append);
    std::for_each(unreadable.begin(), unreadable.end(), append);
    return text;
}

std::string KeptLinesNotice(std::string_view fileKind, const std::filesystem::path& file,
                            std::size_t count, std::string_view whyOne, std::string_view whyMany) {
    const std::string where = " du " + std::string(fileKind) + " \"" + file.string() + "\" ";
    if (count == 1)
        return "1 ligne" + where + "n'a pas pu être lue" + std::string(whyOne) +
               ". Elle est conservée telle quelle à la fin du fichier.";
    return std::to_string(count) + " lignes" + where + "n'ont pas pu être lues" +
           std::string(whyMany) + ". Elles sont conservées telles quelles à la fin du fichier.";
}

std::string UnreadableLinesNotice(const std::filesystem::path& file, std::size_t count) {
    return KeptLinesNotice("fichier", file, count, " (elle contient un octet nul)",
                           " (elles contiennent un octet nul)");
}
