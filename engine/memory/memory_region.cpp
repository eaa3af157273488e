/*
 * Keeps address ranges in two tables that share no state. The first holds one size and one base
 * per region id: the size is set first, the range is reserved at the first allocation, and later
 * allocations return the same base. The second holds a kind, an information value and a byte sum
 * per region, beside one list of separately reserved blocks. Each table has its own mutex. In
 * both, a range is registered for the leak checker once reserved and unregistered before it is
 * unmapped.
 */
#include "engine/memory/memory_region.h"

#include <sys/mman.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/address_space.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_LEAK_ROOTS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by this macro, Clang by __has_feature above. Where both hold, the
// two definitions are identical, which the preprocessor accepts.
#define GAME_LEAK_ROOTS 1
#endif
#if defined(GAME_LEAK_ROOTS)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct MemoryRegion {
    // Outlives ReleaseMemoryRegions, so a released region can be allocated again without being
    // configured anew.
    size_t size = 0;
    void* base = nullptr;
};

std::mutex g_regionMutex;
MemoryRegion g_regions[kMemoryRegionCount];

bool ValidRegion(int32_t region) {
    return region >= 0 && region < kMemoryRegionCount;
}

}  // namespace

void SetMemoryRegionSize(int32_t region, size_t size) {
    if (!Check(ValidRegion(region), "ValidRegion(region)", "memory region id out of range")) return;
    std::lock_guard<std::mutex> lock(g_regionMutex);
    MemoryRegion& entry = g_regions[region];
    // A reserved region keeps its size: callers already hold addresses inside it.
    if (!Check(entry.base == nullptr || entry.size == size, "region not yet reserved",
               "memory region resized after reservation")) {
        return;
    }
    entry.size = size;
}

size_t GetMemoryRegionSize(int32_t region) {
    if (!ValidRegion(region)) return 0;
    std::lock_guard<std::mutex> lock(g_regionMutex);
    return g_regions[region].size;
}

void* AllocateMemoryRegion(int32_t region, std::source_location loc) {
    if (!Check(ValidRegion(region), "ValidRegion(region)", "memory region id out of range", loc))
        return nullptr;
    // Held across the reservation, so two threads asking for the same region at once get one
    // range, not two.
    std::lock_guard<std::mutex> lock(g_regionMutex);
    MemoryRegion& entry = g_regions[region];
    // An unconfigured region returns its null base here without a failed check.
    if (entry.base || entry.size == 0) return entry.base;
    char what[48];
    std::snprintf(what, sizeof(what), "memory region %d", region);
    void* base = ReserveAddressSpaceFor(entry.size, what);
    // The entry is still untouched, so a later call tries the reservation again.
    if (base == nullptr) return nullptr;
    RegisterReservedRange(base, entry.size);
    entry.base = base;
    return base;
}

void ReleaseMemoryRegions() {
    std::lock_guard<std::mutex> lock(g_regionMutex);
    for (MemoryRegion& entry : g_regions) {
        if (entry.base) {
            // Must come before munmap, or the leak checker could look for pointers in unmapped
            // memory. The size still matches the registered one, because SetMemoryRegionSize
            // refuses to change it while a base is set.
            UnregisterReservedRange(entry.base, entry.size);
            munmap(entry.base, entry.size);
        }
        entry.base = nullptr;
    }
}

void RegisterReservedRange(void* base, size_t size) {
#if defined(GAME_LEAK_ROOTS)
    if (base != nullptr && size != 0) __lsan_register_root_region(base, size);
#else
    (void)base, (void)size;
#endif
}

void UnregisterReservedRange(void* base, size_t size) {
#if defined(GAME_LEAK_ROOTS)
    if (base != nullptr && size != 0) __lsan_unregister_root_region(base, size);
#else
    (void)base, (void)size;
#endif
}

namespace {

struct RegionFacts {
    uint32_t kind = 0;
    uint64_t info = 0;
    size_t blockBytes = 0;
};

// Carries no region id, so blocks are released all together and not region by region.
struct RegionBlock {
    void* base;
    size_t size;
};

std::mutex g_regionFactsMutex;
RegionFacts g_regionFacts[kMemoryRegionCount];
std::vector<RegionBlock> g_regionBlocks;

}  // namespace

uint32_t* GetMemoryRegionKind(uint32_t* out, int32_t region) {
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    *out = ValidRegion(region) ? g_regionFacts[region].kind : 0;
    return out;
}

uint64_t* GetMemoryRegionInfo(uint64_t* out, int32_t region) {
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    *out = ValidRegion(region) ? g_regionFacts[region].info : 0;
    return out;
}

void SetMemoryRegionKind(int32_t region, uint32_t kind) {
    if (!::Check(ValidRegion(region), "ValidRegion(region)", "memory region id out of range")) return;
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    g_regionFacts[region].kind = kind;
}

void SetMemoryRegionInfo(int32_t region, uint64_t info) {
    if (!::Check(ValidRegion(region), "ValidRegion(region)", "memory region id out of range")) return;
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    g_regionFacts[region].info = info;
}

// Unlike AllocateMemoryRegion, each successful call reserves a new range, and the region needs no
// configured size.
void* AllocateRegionBlock(size_t size, int32_t region) {
    if (!::Check(ValidRegion(region), "ValidRegion(region)", "memory region id out of range")) return nullptr;
    if (size == 0) return nullptr;
    char what[48];
    std::snprintf(what, sizeof(what), "a block of memory region %d", region);
    void* base = ReserveAddressSpaceFor(size, what);
    if (!base) return nullptr;
    RegisterReservedRange(base, size);
    // Taken only now, so readers of the region facts do not wait for the reservation. The list and
    // the byte sum change under one lock and stay in step.
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    g_regionBlocks.push_back({base, size});
    g_regionFacts[region].blockBytes += size;
    return base;
}

size_t GetRegionBlockBytes(int32_t region) {
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    return ValidRegion(region) ? g_regionFacts[region].blockBytes : 0;
}

void ReleaseRegionBlocks() {
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    for (const RegionBlock& block : g_regionBlocks) {
        UnregisterReservedRange(block.base, block.size);
        munmap(block.base, block.size);
    }
    g_regionBlocks.clear();
    // Kind and information value survive; only the byte sums follow the emptied list.
    for (RegionFacts& facts : g_regionFacts) facts.blockBytes = 0;
}

size_t GetAllRegionBlockBytes() {
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    size_t bytes = 0;
    for (const RegionBlock& block : g_regionBlocks) bytes += block.size;
    return bytes;
}

void ResetMemoryRegionFacts() {
    // Runs before the lock below because it takes the same mutex, which is not recursive: calling
    // it with the lock held would deadlock.
    ReleaseRegionBlocks();
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    for (RegionFacts& facts : g_regionFacts) facts = {};
}
