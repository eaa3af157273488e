#pragma once

// The sizes of the memory regions the game uses. Regions are reservations: a size here costs
// address space, and memory only where it is touched.

#include <cstddef>
#include <cstdint>

struct MemoryRegionSize {
    int32_t region;
    size_t size;
};

// Sets every region of the default table that has no size yet; called before StartUp.
void ApplyDefaultMemoryRegionSizes();

// The default table and its length.
const MemoryRegionSize* DefaultMemoryRegionSizes(int32_t* count);
