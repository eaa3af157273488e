// The entity pool's end-of-run line: what the world still holds once the frames have stopped.

#include <cstdio>
#include <string>

#include "engine/core/run_summary.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

EntityPoolCounts CountEntityPoolRecords(WorldEntityManager* manager) {
    EntityPoolCounts counts{0, 0};
    ScopedSharedLock hold(&manager->worldLock);
    const SlotPool& pool = manager->entityPool;
    // The filtered cursor would pass over stale records whatever its flags, so the occupancy bits
    // are tested directly; pending and dormant records count too.
    for (uint32_t index = 0; index < pool.occupancy.bitCount; ++index) {
        if (!pool.occupancy.Test(index)) continue;
        ++counts.records;
        const auto* record = static_cast<const EntityPoolRecord*>(SlotPool::RecordAt(&pool, index));
        // A record with a stale handle stays in records only, so whole never exceeds records.
        if (record->handle.Resolve() != nullptr) ++counts.whole;
    }
    return counts;
}

namespace {

std::string DescribeEntityPool() {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return {};
    const EntityPoolCounts counts = CountEntityPoolRecords(manager);
    char line[96];
    // Two ten-digit counts make 67 characters, so the line always fits its 96 bytes.
    std::snprintf(line, sizeof(line), "%u records held at the end, %u naming a live entity", counts.records,
                  counts.whole);
    return line;
}

const RunSummary::Registration kEntityPoolSummary{"entity pool", &DescribeEntityPool};

}  // namespace
