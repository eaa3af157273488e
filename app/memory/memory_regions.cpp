/*
 * Holds a default size for each listed memory region and gives it to the regions whose size is
 * still 0. A size set beforehand wins over the table, so a caller can choose its own first. Both
 * functions work on the same constant table.
 */
#include "app/memory/memory_regions.h"

#include <iterator>

#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"

namespace {

constexpr size_t kKb = 1024;
constexpr size_t kMb = 1024 * kKb;

// Pairs of region number and bytes; {34, 32 * kMb} is 33,554,432 bytes. List a region once: a
// second row would find the size of the first already set and be passed over.
constexpr MemoryRegionSize kDefaultSizes[] = {
    // Heap start-up: direct heaps.
    {34, 32 * kMb},
    {40, 16 * kMb},
    {41, 16 * kMb},
    {42, 16 * kMb},
    {43, 8 * kMb},
    {84, 4 * kMb},
    {108, 8 * kMb},
    {125, 4 * kMb},
    {126, 4 * kMb},
    {129, 16 * kMb},
    {148, 16 * kMb},
    {163, 4 * kMb},
    {164, 4 * kMb},
    {187, 64 * kMb},
    {210, 16 * kMb},
    {216, 2 * kMb},
    {217, 2 * kMb},
    {229, 4 * kMb},
    // Heap start-up: table heaps.
    {90, 32 * kMb},
    {94, 32 * kMb},
    {130, 8 * kMb},
    {61, 8 * kMb},
    {156, 8 * kMb},
    {209, 8 * kMb},
    {83, 8 * kMb},
    {70, 8 * kMb},
    {104, 8 * kMb},
    {99, 8 * kMb},
    {100, 8 * kMb},
    {160, 8 * kMb},
    {82, 32 * kMb},
    {71, 16 * kMb},
    {111, 8 * kMb},
    {140, 2 * kMb},
    {66, 8 * kMb},
    {147, 8 * kMb},
    {67, 8 * kMb},
    {64, 8 * kMb},
    {109, 8 * kMb},
    {105, 8 * kMb},
    {106, 16 * kMb},
    {107, 8 * kMb},
    {227, 8 * kMb},
    {228, 8 * kMb},
    {242, 64 * kMb},
    {250, 8 * kMb},
    {149, 8 * kMb},
    {151, 8 * kMb},
    {168, 2 * kMb},
    {172, 8 * kMb},
    // Start-up phases and subsystems.
    {25, 1 * kMb},
    {29, 1 * kMb},
    {31, 1 * kMb},
    {32, 4 * kMb},
    {33, 4 * kMb},
    {65, 1 * kMb},
    {68, 64 * kKb},
    {86, 16 * kMb},
    {142, 4 * kMb},
    {146, 4 * kMb},
    {152, 256 * kKb},
    {162, 1 * kMb},
    {165, 8 * kMb},
};

}  // namespace

void ApplyDefaultMemoryRegionSizes() {
    for (const MemoryRegionSize& entry : kDefaultSizes) {
        // Zero counts as unset, so a region given size 0 on purpose gets its default back if this
        // runs again.
        if (GetMemoryRegionSize(entry.region) == 0) SetMemoryRegionSize(entry.region, entry.size);
    }
}

// The count pointer is written without a test and must not be null.
const MemoryRegionSize* DefaultMemoryRegionSizes(int32_t* count) {
    *count = static_cast<int32_t>(std::size(kDefaultSizes));
    return kDefaultSizes;
}
