#pragma once
// Counts the heap bytes held through operator new, now and at the peak, so a
// benchmark can tell how much memory a loaded list takes.

#include <cstddef>

namespace heap {
std::size_t Current();
std::size_t Peak();
void ResetPeak();
}  // namespace heap
