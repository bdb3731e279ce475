#pragma once
// The data file beside the executable and its reading and writing rules.

#include <filesystem>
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
// Every line followed by CR LF.
std::string JoinAgendaText(const AgendaList& lines);

// Adds the lines of a file's text to `lines`, in file order.
void LoadAgendaText(AgendaList& lines, std::string bytes);
