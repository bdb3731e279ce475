/*
 * Replaces the global operator new and delete so that each block adds its usable size, not the
 * size requested, to a running total, and takes it off again when released.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> current{0};
std::atomic<std::size_t> peak{0};

void* Allocate(std::size_t size) {
    // malloc(0) may return null, which the next line would take for exhausted memory.
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    const std::size_t now = current += malloc_usable_size(block);
    std::size_t seen = peak.load();
    // A failed exchange reloads seen, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return block;
}

void Release(void* block) {
    if (!block) return;
    current -= malloc_usable_size(block);
    std::free(block);
}
}  // namespace

namespace heap {
std::size_t Current() { return current.load(); }
std::size_t Peak() { return peak.load(); }
void ResetPeak() { peak = current.load(); }
}  // namespace heap

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
