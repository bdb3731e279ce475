#pragma once
// The data file beside the executable and its reading and writing rules.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AgendaLines.h"

// The executable's path with its last three characters replaced by "dat" when
// its name ends in a three-letter extension, else with ".dat" appended.
std::filesystem::path AgendaFile(const std::filesystem::path& executable);

// The executable's file name cut before its first ".", characters after the
// first in lower case.
std::string ApplicationTitle(const std::filesystem::path& executable);

// Reading rules: CR LF, LF CR, lone CR or lone LF end a line, a final line
// break adds no empty line, a UTF-8 byte-order mark before a day key is no
// text.
// A line holding a NUL byte cannot be read: it is set aside, not shown, and
// written back as it is.
struct AgendaText {
    std::vector<std::string> lines;
    std::vector<std::string> unreadable;
};
AgendaText ReadAgendaText(std::string_view bytes);
// The readable lines alone.
std::vector<std::string> SplitAgendaText(std::string_view bytes);

// The same rules applied to a text handed over piece by piece, cut anywhere
// (a CR LF or a line may span two pieces): what a file's reading gives as it
// goes, so that the whole text is never held.
class AgendaTextSplitter {
  public:
    // Each line as it is cut; the view lasts until the call returns.
    using LineSink = std::function<void(std::string_view line)>;

    // Keeps the lines for finish().
    AgendaTextSplitter() = default;
    // Hands each readable line to `sink` instead, keeping none (nor the
    // unreadable ones).
    explicit AgendaTextSplitter(LineSink sink) : sink_(std::move(sink)) {}

    // `expectedBytes`: the whole text's size as far as known, to make room
    // for the lines once.
    void add(std::string_view piece, std::uint64_t expectedBytes = 0);
    // The lines kept (none with a sink), in file order, the last one handed
    // over; the splitter starts anew.
    AgendaText finish();

  private:
    void putLine(std::string_view line);
    void reserveFor(std::string_view sample, std::uint64_t expectedBytes);

    LineSink sink_;
    AgendaText text_;
    std::string open_;  // the line the last piece left unfinished
    // The last piece ended a line with this byte: its partner next is the
    // same end (CR LF, LF CR); 0 when not.
    char endedWith_ = 0;
    bool reserved_ = false;
};
// Every line followed by CR LF.
std::string JoinAgendaText(const AgendaList& lines);
// The list's lines, then the unreadable ones a read set aside, each followed
// by CR LF: what a save writes. Last, so that a reader that stops at a NUL
// still finds every record.
std::string JoinAgendaText(const AgendaList& lines, const std::vector<std::string>& unreadable);

// What a load says of the lines it set aside: how many, why (`whyOne` and
// `whyMany` follow "lue" and "lues", blank or with their own blank first),
// and that they stay at the end of the file.
std::string KeptLinesNotice(std::string_view fileKind, const std::filesystem::path& file,
                            std::size_t count, std::string_view whyOne, std::string_view whyMany);
// The same for the data file, whose set-aside lines hold a NUL.
std::string UnreadableLinesNotice(const std::filesystem::path& file, std::size_t count);
