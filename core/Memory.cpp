#include "core/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void PrefaultForWriting(void* start, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // From the start of its page, which belongs to the same writable mapping.
    const auto from = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(start) + bytes;
    // Older systems say EINVAL: the pages then come one fault at a time.
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}
