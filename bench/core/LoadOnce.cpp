// Loads one agenda file in a fresh process and prints its line count: the
// cost a start-up pays, page faults included (time it with hyperfine, read
// its peak memory with /usr/bin/time -v). "--floor" only reads and splits.
#include <cstdio>
#include <cstring>

#include "core/AgendaFile.h"
#include "core/AgendaStore.h"
#include "core/AtomicFile.h"

int main(int argc, char** argv) {
    const bool floor = argc == 3 && std::strcmp(argv[1], "--floor") == 0;
    if (argc != 2 && !floor) {
        std::fprintf(stderr, "usage: core_load_once [--floor] FILE\n");
        return 2;
    }
    const char* file = argv[argc - 1];
    if (floor) {
        std::printf("%zu\n", SplitAgendaText(ReadWholeFile(file)).size());
        return 0;
    }
    AgendaList list("fr");
    LoadAgendaFile(list, file);
    std::printf("%zu\n", list.size());
    return 0;
}
