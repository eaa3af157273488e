/*
 * Builds a static array of heap entries and hands out a pointer to it. Entry 0 gets its
 * descriptive fields from the array's initialiser, the other 31 from rows local to BuildHeapTable,
 * which also renews both allocators in every entry. A static initialiser runs the build once; a
 * later call rebuilds in place, so entry addresses stay the same while allocator state is lost.
 */
#include "tables/heap_table.h"

#include <new>

namespace {

struct Row {
    int32_t kind;
    const char* name;
    int32_t region;
    int32_t heapId;
    int32_t count;
    std::source_location declaredAt;
};

// The default argument is evaluated where MakeRow is called, so loc names the row's own place in
// the list; calling current() in the body would give one line for all rows.
Row MakeRow(int32_t kind, const char* name, int32_t region, int32_t heapId, int32_t count,
            std::source_location loc = std::source_location::current()) {
    return {kind, name, region, heapId, count, loc};
}

// The first entry is static data: the engine's own loading heap.
TableHeap g_heapTable[kTableHeapCount] = {
    {kTableHeapBlock, "engine loading", 90, 90, std::source_location::current(), 1024, {}, {}},
};

void FillEntry(TableHeap& entry, const Row& row) {
    entry.kind = row.kind;
    entry.name = row.name;
    entry.region = row.region;
    entry.heapId = row.heapId;
    entry.declaredAt = row.declaredAt;
    entry.count = row.count;
}

// Must stay below g_heapTable: statics of one unit are initialised in order of definition, and the
// build destroys heaps that must already exist.
const bool g_heapTableBuilt = (BuildHeapTable(), true);

}  // namespace

void BuildHeapTable() {
    const Row rows[kTableHeapCount - 1] = {
        MakeRow(0, "table 40", 94, 40, 8192),    MakeRow(0, "table 38", 130, 38, 1024),
        MakeRow(0, "table 68", 61, 68, 1024),    MakeRow(0, "table 69", 156, 69, 1024),
        MakeRow(0, "table 61", 209, 61, 1024),   MakeRow(0, "table 70", 83, 70, 1024),
        MakeRow(1, "table 92", 70, 92, 1024),    MakeRow(0, "table 93", 104, 93, 1024),
        MakeRow(0, "table 94", 99, 94, 1024),    MakeRow(0, "table 95", 100, 95, 1024),
        MakeRow(0, "table 96", 160, 96, 1024),   MakeRow(1, "table 97", 82, 97, 8192),
        MakeRow(1, "table 98", 71, 98, 1024),    MakeRow(1, "table 99", 111, 99, 1024),
        MakeRow(0, "table 100", 140, 100, 64),   MakeRow(0, "table 47", 66, 47, 1024),
        MakeRow(0, "table 101", 147, 101, 1024), MakeRow(0, "table 48", 67, 48, 1024),
        MakeRow(0, "table 49", 64, 49, 1024),    MakeRow(0, "table 51", 109, 51, 1024),
        MakeRow(0, "table 56", 105, 56, 1024),   MakeRow(0, "table 57", 106, 57, 4096),
        MakeRow(0, "table 58", 107, 58, 1024),   MakeRow(0, "table 45", 227, 45, 1024),
        MakeRow(0, "table 46", 228, 46, 1024),   MakeRow(1, "table 17", 242, 17, 16384),
        MakeRow(0, "table 74", 250, 74, 1024),   MakeRow(0, "table 44", 149, 44, 1024),
        MakeRow(0, "table 109", 151, 109, 1024), MakeRow(1, "table 111", 168, 111, 64),
        MakeRow(0, "table 112", 172, 112, 1024),
    };
    for (int32_t i = 0; i < kTableHeapCount; ++i) {
        TableHeap& entry = g_heapTable[i];
        // Fresh allocators, each without a name; the start-up names them.
        entry.linear.~LinearHeap();
        new (&entry.linear) LinearHeap();
        entry.block.~BlockHeap();
        new (&entry.block) BlockHeap();
        // Entry 1 takes row 0 (id 40) and entry 31 takes row 30 (id 112). Entry 0 has no row and
        // keeps its own fields.
        if (i > 0) FillEntry(entry, rows[i - 1]);
    }
}

TableHeap* GetHeapTable() {
    (void)g_heapTableBuilt;
    return g_heapTable;
}

Heap* TableHeapAllocator(TableHeap* entry) {
    if (entry->kind == kTableHeapLinear) return &entry->linear;
    if (entry->kind == kTableHeapBlock) return &entry->block;
    return nullptr;
}
