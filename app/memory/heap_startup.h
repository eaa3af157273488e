#pragma once

// The game's heaps: created at start-up, bound to their memory, registered under their heap
// ids, checked each frame when asked, and shut down and unregistered at the end.

#include <cstddef>
#include <cstdint>

#include "engine/memory/block_heap.h"
#include "engine/memory/block_heap_ex.h"
#include "engine/memory/engine_memory.h"
#include "engine/memory/fixed_range.h"
#include "engine/memory/general_heap.h"
#include "engine/memory/linear_arena.h"
#include "engine/memory/linear_heap.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/page_manager.h"
#include "engine/memory/paged_heap.h"

// The text that sets the start-up memory switch (an exact argument).
inline constexpr const char* kStartupMemorySwitch = "-startupmemory";

// Creates and registers every heap; a second call before TearDownHeaps does nothing.
void StartUp(int argc, char** argv);
void CreateHeapsFromRegions();
void PrintHeapUsage();
// Byte counts are reported in MB: bytes times the report scale, twice.
constexpr double kReportScale = 1.0 / 1024.0;
double ReportMegabytes(uint64_t bytes);
void CheckAllHeaps();
void ShutdownHeaps();
void TearDownHeaps();
bool HeapsStarted();

void ReleaseHeap42();
void ReleaseHeap43();
void RebuildHeap42(void* block, size_t size);
void RebuildHeap43(void* block, size_t size);
void CreateHeaps50And52();
void CreateOptionalRegionHeaps();
void CreateHeap64();
void SetHeap60FlagA();
void MemoryFrameHook();

void* QueryFirstHeap(uintptr_t value);
bool QueryFirstHeapBool(uintptr_t value);

uint64_t BucketHeapCapacity(const BlockHeap* heap);
uint64_t BucketHeapStat1(const BlockHeap* heap);
uint64_t BucketHeapFreeBytes(const BlockHeap* heap);

// The allocators that are not reached through one heap id alone.
BlockHeapEx* Heap14OwnAllocator();
BlockHeap* Heap42Allocator();
BlockHeap* Heap43Allocator();
constexpr int32_t kLinearArenaCount = 5;
LinearArena* GetLinearArena(int32_t index);  // 0 to 4: arenas A to E
// The engine's record per heap id, ids 0 to 113.
const HeapRecord* GetHeapRecords();
