#pragma once

// The engine's memory bookkeeping: its own allocator roles, statistics and categories, the
// records the start-up fills, and allocation from a heap named by id.

#include <cstddef>
#include <cstdint>

#include "engine/memory/memory.h"

// A block of the heap registered under *heapId; null when none is registered.
void* AllocateFromHeap(size_t size, const int32_t* heapId, size_t alignment);

// The allocators the engine uses for its own roles 1 to 5.
constexpr int32_t kEngineAllocatorRoles = 6;
void InstallEngineAllocator(int32_t role, Allocator* allocator);
Allocator* GetEngineAllocator(int32_t role);

// Four counters: bytes reserved from the system, bytes resident, bytes of taken page
// units, bytes of region blocks.
struct MemoryStats {
    uint64_t counters[4];
};
MemoryStats GetMemoryStats();
size_t GetResidentBytes();

struct MemoryCategory {
    const char* name;
    uint32_t size;  // bytes, clamped to 32 bits
};
int32_t ListMemoryCategories(MemoryCategory* out, int32_t capacity);

// The engine's record per heap id.
struct HeapRecord {
    int32_t heapId;
    int32_t reserved;
    uint64_t peakBytes;
};
void InitHeapRecord(HeapRecord* record, const int32_t* heapId);

// Records the start-up fills and the engine reads.
struct RegionRecord {
    void* base;
    size_t size;
    uint64_t info;
};
struct EngineMemoryRecords {
    RegionRecord region125;
    void* region125Base;
    RegionRecord region126;
    void* arenaBlock;
    uint64_t heap48Statistic;
    void* region108Block;
};
EngineMemoryRecords* GetEngineMemoryRecords();

// The engine's start-up flags: byte 2 is the start-up memory switch.
struct EngineStartupFlags {
    uint8_t memoryMenuFlag;
    uint8_t spare;
    uint8_t startupSwitch;
};
EngineStartupFlags* GetEngineStartupFlags();

// Back to a clean engine memory state: roles, records, page managers, region blocks,
// page sources. Heaps themselves are the owners' to destroy.
void ResetEngineMemoryForTests();
