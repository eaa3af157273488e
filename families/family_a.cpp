/*
 * Builds a linear heap on a block borrowed from another heap, and gives the block back on release.
 */
#include "families/family_a.h"

#include "engine/memory/engine_memory.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"

namespace {
const int32_t kSourceHeap = 5;
FamilyA g_family;
}  // namespace

// Each path returns 0, so only the ready flag tells whether the heap was made.
int32_t FamilyA::SetUp(FamilyA* family) {
    size_t size = GetMemoryRegionSize(kRegion);
    if (size == 0) return 0;
    family->block = AllocateFromHeap(size, &kSourceHeap, 16);
    if (family->block == nullptr) return 0;
    family->heap.Init(family->block, size);
    family->ready = true;
    return 0;
}

void FamilyA::Release(FamilyA* family) {
    if (family->block == nullptr) return;
    family->heap.Destroy();
    Allocator* source = HeapRegistry::Get(&kSourceHeap);
    // The size is asked for again here, so it must still equal the one SetUp allocated with.
    if (source != nullptr) source->Free(family->block, GetMemoryRegionSize(kRegion), 16);
    family->block = nullptr;
    family->ready = false;
}

FamilyA* GetFamilyA() { return &g_family; }
