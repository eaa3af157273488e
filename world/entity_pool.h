#pragma once

// The world's entity pool: its record, the cursor that walks it with filter flags, and
// the walk helpers. Walkers hold the world lock shared for the whole walk.

#include <cstdint>
#include <source_location>

#include "engine/interaction/interaction.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/slot_pool.h"

class WorldEntityManager;

struct EntityPoolRecord {
    uint8_t pending;  // 1 from entering until the start of the next world update
    EntityHandle handle;
    InteractionRecord interaction;
};

namespace EntityFilter {
constexpr uint32_t Unmanaged = 1;       // DistanceManaged clear
constexpr uint32_t Awake = 2;           // DistanceManaged set, Dormant clear
constexpr uint32_t DormantOnly = 4;     // DistanceManaged and Dormant set
constexpr uint32_t IncludePending = 8;  // pending records are not skipped
constexpr uint32_t Default = Unmanaged | Awake;
constexpr uint32_t All = Unmanaged | Awake | DormantOnly;
}  // namespace EntityFilter

struct EntityPoolIterator {
    const OccupancyBitset* bitset;
    uint64_t word;  // bits of the current word at and above the index, not yet consumed
    uint32_t wordCount;
    uint32_t wordIndex;
    uint32_t endIndex;
    uint32_t index;  // equals endIndex when the walk is over
    const SlotPool* pool;
    SharedMutex* lock;  // carried, never taken or released by the cursor
    uint32_t filter;

    // Core of the filtered start: first set bit, stores lock and filter, then skips.
    static EntityPoolIterator* Init(EntityPoolIterator* iterator, const SlotPool* pool, SharedMutex* lock,
                                    uint32_t filter,
                                    std::source_location loc = std::source_location::current());
    // The same over the manager's pool and world lock (defined with the manager).
    static EntityPoolIterator* Init(EntityPoolIterator* iterator, WorldEntityManager* manager,
                                    uint32_t filter,
                                    std::source_location loc = std::source_location::current());
    // First set bit, no lock, no filter, no skip.
    static EntityPoolIterator* InitUnfiltered(EntityPoolIterator* iterator, const SlotPool* pool);
    // First set bit at or after `bit` of any bitset; at or past the bit count gives the end.
    static EntityPoolIterator* InitAt(const OccupancyBitset* bitset, EntityPoolIterator* out, uint32_t bit);
    // Consumes the current bit and moves to the next set bit or the end; returns the index.
    static uint32_t NextSetBit(EntityPoolIterator* iterator);
    // Moves forward until a record passes the filter or the end is reached.
    static void SkipFiltered(EntityPoolIterator* iterator,
                             std::source_location loc = std::source_location::current());
    // The handle inside the current record; a free record or the end is a failed check.
    static EntityHandle* Deref(const EntityPoolIterator* iterator,
                               std::source_location loc = std::source_location::current());
    // The current record, checked as Deref.
    static EntityPoolRecord* Record(const EntityPoolIterator* iterator,
                                    std::source_location loc = std::source_location::current());
    // Whether the record passes `filter` (pending, stale and flag tests).
    static bool Passes(const EntityPoolRecord* record, uint32_t filter);
    // Consumes the current record and skips to the next one that passes.
    static void Advance(EntityPoolIterator* iterator,
                        std::source_location loc = std::source_location::current());

    bool AtEnd() const { return index == endIndex; }
};

struct EntityPool : SlotPool {
    // The end cursor of the manager's pool (defined with the manager).
    static EntityPoolIterator End(const WorldEntityManager* manager);
    // The end cursor of any pool with its lock and filter (filter and lock play no part).
    static EntityPoolIterator End(const SlotPool* pool, SharedMutex* lock,
                                  uint32_t filter = EntityFilter::Default);
    // The end cursor of any pool's bitset, no filter, no lock.
    static EntityPoolIterator* EndUnfiltered(const SlotPool* pool, EntityPoolIterator* out);
    // A filter-3 cursor on the first live entity of the manager's pool (defined with the manager).
    static EntityPoolIterator* Begin(WorldEntityManager* manager, EntityPoolIterator* out);
};

// Walks the pool under `lock` held shared, calling visit(entity) for every record that
// passes `filter` and whose handle resolves (the entity is touched). visit returns false to
// stop early. Returns the number of entities visited.
template <typename Visit>
uint32_t WalkEntityPool(const SlotPool* pool, SharedMutex* lock, uint32_t filter, Visit&& visit,
                        std::source_location loc = std::source_location::current()) {
    struct Hold {
        SharedMutex* lock;
        std::source_location loc;
        ~Hold() {
            if (lock != nullptr) Lock::Unlock(lock, loc);
        }
    };
    if (lock != nullptr) Lock::Lock(lock, loc);
    const Hold hold{lock, loc};
    uint32_t visited = 0;
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, pool, lock, filter, loc);
    while (!it.AtEnd()) {
        const EntityHandle handle = *EntityPoolIterator::Deref(&it, loc);
        if (WorldEntity* entity = handle.ResolveAndTouch()) {
            ++visited;
            if (!visit(entity)) break;
        }
        EntityPoolIterator::Advance(&it, loc);
    }
    return visited;
}

// The records the manager's pool holds and how many of them still name a live entity: a record
// whose entity is gone was left behind by a removal that did not finish.
struct EntityPoolCounts {
    uint32_t records;
    uint32_t whole;
};
EntityPoolCounts CountEntityPoolRecords(WorldEntityManager* manager);
