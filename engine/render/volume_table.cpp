/*
 * Keeps one process-wide table, answers a radius query from an entry's stored spheres, and can put
 * a table back to its starting state.
 */
#include "engine/render/volume_table.h"

#include <algorithm>
#include <cstring>

namespace {

VolumeTable g_table{{VolumeTable::kDefaultHeader[0], VolumeTable::kDefaultHeader[1]}, {}};

}  // namespace

int32_t VolumeTable::Query(const VolumeTableEntry* entry, float radius, Vec4* out, int32_t capacity) {
    if (entry->reach > radius) return -1;
    // The smallest of the three limits wins: resultCount 6 with capacity 3 copies 3. A negative
    // capacity ends up as 0, so -1 keeps meaning refused.
    const int32_t count =
        std::min<int32_t>({entry->resultCount, VolumeTableEntry::kResultCapacity, capacity});
    std::copy(entry->results, entry->results + std::max(count, 0), out);
    return std::max(count, 0);
}

void VolumeTable::Reset(VolumeTable* table) {
    std::memset(static_cast<void*>(table->entries), 0, sizeof(table->entries));
    table->header[0] = kDefaultHeader[0];
    table->header[1] = kDefaultHeader[1];
}

VolumeTable* GetVolumeTable() {
    return &g_table;
}
