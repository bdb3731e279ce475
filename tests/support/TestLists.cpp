/*
 * Converts between plain vectors and AgendaList, so tests can write input and expected lines as
 * literals.
 */
#include "tests/support/TestLists.h"

#include <algorithm>

AgendaList ListOf(const Lines& lines) {
    AgendaList list("fr");
    list.addAll(lines);
    return list;
}

Lines ListLines(const AgendaList& list) { return Lines(list.begin(), list.end()); }

Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}
