/*
 * Keeps the engine's allocator roles, start-up records and flags in process-wide globals, and adds
 * up memory figures on request from the fixed ranges, the two page managers and the region blocks.
 * No lock spans the separate reads, so one result can mix slightly different moments. Allocators
 * are published through atomics, while the records and flags are handed out as plain pointers to
 * shared storage, so their writers and readers must arrange their own order.
 */
#include "engine/memory/engine_memory.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>

#include "engine/core/assert.h"
#include "engine/memory/fixed_range.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/page_manager.h"

namespace {

std::atomic<Allocator*> g_engineAllocators[kEngineAllocatorRoles];
EngineMemoryRecords g_engineMemoryRecords;
EngineStartupFlags g_engineStartupFlags;

// Adds the configured sizes without calling Base, so counting reserves nothing; with the default
// sizes the sum is 3328 MB.
size_t FixedRangeReservedBytes() {
    size_t bytes = 0;
    for (int32_t i = 0; i < kFixedRangeCount; ++i) {
        bytes += size_t{GetFixedRange(static_cast<FixedRangeId>(i))->SizeMb()} << 20;
    }
    return bytes;
}

size_t PageUnitBytes() {
    return (GetMainPageManager()->UnitsInUse() + GetSecondPageManager()->UnitsInUse()) *
           PageManager::kUnitBytes;
}

// Saturates instead of wrapping: 5 GiB becomes 4294967295, where a bare cast would give 1 GiB.
uint32_t Clamp32(size_t bytes) {
    return static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX));
}

}  // namespace

void* AllocateFromHeap(size_t size, const int32_t* heapId, size_t alignment) {
    Allocator* heap = HeapRegistry::Get(heapId);
    return heap ? heap->Alloc(size, alignment) : nullptr;
}

void InstallEngineAllocator(int32_t role, Allocator* allocator) {
    if (!::Check(role > 0 && role < kEngineAllocatorRoles, "engine role 1..5",
                 "no such engine allocator role"))
        return;
    // The release store pairs with the acquire load in GetEngineAllocator: a thread that sees the
    // pointer also sees the allocator as it was set up before being installed.
    g_engineAllocators[role].store(allocator, std::memory_order_release);
}

Allocator* GetEngineAllocator(int32_t role) {
    if (role <= 0 || role >= kEngineAllocatorRoles) return nullptr;
    return g_engineAllocators[role].load(std::memory_order_acquire);
}

// The second field of statm counts resident pages, so 1000 pages of 4096 bytes give 4096000. A
// failed open or parse gives 0.
size_t GetResidentBytes() {
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    unsigned long pages = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(file, "%lu %lu", &pages, &resident);
    std::fclose(file);
    return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

MemoryStats GetMemoryStats() {
    const size_t pagesReserved =
        GetMainPageManager()->ReservedBytes() + GetSecondPageManager()->ReservedBytes();
    return {{FixedRangeReservedBytes() + pagesReserved, GetResidentBytes(), PageUnitBytes(),
             GetAllRegionBlockBytes()}};
}

int32_t ListMemoryCategories(MemoryCategory* out, int32_t capacity) {
    const MemoryCategory all[] = {
        {"fixed ranges", Clamp32(FixedRangeReservedBytes())},
        {"main page units", Clamp32(GetMainPageManager()->UnitsInUse() * PageManager::kUnitBytes)},
        {"second page units", Clamp32(GetSecondPageManager()->UnitsInUse() * PageManager::kUnitBytes)},
        {"region blocks", Clamp32(GetAllRegionBlockBytes())},
    };
    // A capacity of 2 writes the first two entries and returns 2; a negative one skips the loop
    // and is returned as 0.
    const int32_t count = std::min<int32_t>(capacity, static_cast<int32_t>(std::size(all)));
    for (int32_t i = 0; i < count; ++i) out[i] = all[i];
    return std::max(count, 0);
}

void InitHeapRecord(HeapRecord* record, const int32_t* heapId) {
    *record = {heapId ? *heapId : -1, 0, 0};
}

EngineMemoryRecords* GetEngineMemoryRecords() {
    return &g_engineMemoryRecords;
}

EngineStartupFlags* GetEngineStartupFlags() {
    return &g_engineStartupFlags;
}

void ResetEngineMemoryForTests() {
    for (std::atomic<Allocator*>& role : g_engineAllocators) role.store(nullptr);
    // The records and flags are cleared in place, so pointers fetched earlier stay valid and read
    // zeros.
    g_engineMemoryRecords = {};
    g_engineStartupFlags = {};
    GetMainPageManager()->ResetForTests();
    GetSecondPageManager()->ResetForTests();
    ResetMemoryRegionFacts();
    ResetPageSources();
}
