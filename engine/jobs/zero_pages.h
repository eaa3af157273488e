#pragma once

// Memory straight from the system, zero until written: a queue sized for the most it may hold
// costs only the pages its items reach, not its whole size at start.

#include <sys/mman.h>

#include <cstddef>

// Null when the memory cannot be had.
inline void* MapZeroPages(size_t bytes) {
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
}

inline void UnmapZeroPages(void* mapping, size_t bytes) {
    if (mapping) munmap(mapping, bytes);
}
