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

// Reading rules: CR LF, lone CR or lone LF end a line (LF CR is two ends), a
// NUL ends the text, a final line break adds no empty line.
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
    // Hands each line to `sink` instead, keeping none.
    explicit AgendaTextSplitter(LineSink sink) : sink_(std::move(sink)) {}

    // `expectedBytes`: the whole text's size as far as known, to make room
    // for the lines once.
    void add(std::string_view piece, std::uint64_t expectedBytes = 0);
    // The lines kept (none with a sink), the last one handed over; the
    // splitter starts anew.
    std::vector<std::string> finish();

  private:
    void putLine(std::string_view line);
    void reserveFor(std::string_view sample, std::uint64_t expectedBytes);

    LineSink sink_;
    std::vector<std::string> lines_;
    std::string open_;      // the line the last piece left unfinished
    bool crEnded_ = false;  // the last piece ended with a CR: an LF next is its end
    bool stopped_ = false;  // a NUL was read
    bool reserved_ = false;
};
// Every line followed by CR LF.
std::string JoinAgendaText(const AgendaList& lines);
