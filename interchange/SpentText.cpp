#include "interchange/SpentText.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void SpentText::spentUpTo(const char* at) {
    static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (at < owned_.data() || at > owned_.data() + owned_.size()) return;
    // Whole pages inside the text only: its first and last may hold other data.
    const std::uintptr_t from =
        (reinterpret_cast<std::uintptr_t>(spent_) + kPage - 1) / kPage * kPage;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(at) / kPage * kPage;
    if (to <= from) return;
    // Its memory is its own: MADV_DONTNEED only drops pages, never data of others.
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    spent_ = reinterpret_cast<const char*>(to);
}
