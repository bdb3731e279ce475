#pragma once
// The one call the program makes about its own memory.

#include <cstddef>

// Maps in one call the pages of [start, start + bytes) that a big table is
// about to fill, where the system can: a page fault for each 4 KiB costs much
// more, above all in a virtual machine, and slows the other threads too.
void PrefaultForWriting(void* start, std::size_t bytes);
