#pragma once
// Agenda lists built from and read back as plain vectors of lines.

#include <string>
#include <vector>

#include "core/AgendaLines.h"

using Lines = std::vector<std::string>;

// A French-ordered list holding `lines`.
AgendaList ListOf(const Lines& lines);
// The list's lines in its order.
Lines ListLines(const AgendaList& list);
// The lines sorted byte-wise.
Lines Sorted(Lines lines);
