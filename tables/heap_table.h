#pragma once

// The table heaps: 32 heaps in a fixed order, each with the memory region it sits on and the
// heap id it is registered under. An entry's kind picks its allocator: 0 the linear heap,
// 1 the block heap, any other value none.

#include <cstdint>
#include <source_location>

#include "engine/memory/block_heap.h"
#include "engine/memory/linear_heap.h"

struct TableHeap {
    int32_t kind;
    const char* name;
    int32_t region;
    int32_t heapId;
    std::source_location declaredAt;  // the entry's source file and line, for region failure reports
    int32_t count;
    LinearHeap linear;
    BlockHeap block;
};

constexpr int32_t kTableHeapCount = 32;
constexpr int32_t kTableHeapLinear = 0;
constexpr int32_t kTableHeapBlock = 1;

// The 32 entries in table order.
TableHeap* GetHeapTable();

// Fills the table: runs from a static initialiser, and again in tests that need fresh heaps.
void BuildHeapTable();

// The allocator of the entry's kind, or null for another kind.
Heap* TableHeapAllocator(TableHeap* entry);
