#include "world/ally_roster.h"

#include <cstring>
#include <mutex>

#include "character/variants/character_variants.h"
#include "engine/memory/frame_memory.h"
#include "engine/world/handle_slot_changes.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

// The frame memory's tag for the list (the stage heap's, as the other frame records').
constexpr int32_t kRosterTag = 18;

// What the list was drawn from: it serves while all of it stands.
struct Drawn {
    const AllyRoster* roster = nullptr;
    const WorldEntityManager* manager = nullptr;
    uint64_t slotChanges = 0;
    uint64_t frameGeneration = 0;
    const uint64_t* occupancy = nullptr;  // the pool's occupancy words as they were
    uint32_t wordCount = 0;
};

struct Published {
    std::mutex mutex;
    Drawn drawn;
};

Published& State() {
    static Published published;
    return published;
}

template <typename T>
T* FrameArray(size_t count) {
    return static_cast<T*>(FrameAlloc(sizeof(T) * (count > 0 ? count : 1), kRosterTag, alignof(T)));
}

bool Stands(const Drawn& drawn, const WorldEntityManager* manager, uint64_t slotChanges,
            uint64_t generation) {
    const OccupancyBitset& occupancy = manager->entityPool.occupancy;
    return drawn.roster != nullptr && drawn.manager == manager && drawn.slotChanges == slotChanges &&
           drawn.frameGeneration == generation && drawn.wordCount == occupancy.wordCount &&
           std::memcmp(drawn.occupancy, occupancy.words, sizeof(uint64_t) * occupancy.wordCount) == 0;
}

// The occupied records whose entities are of the ally classes; the rest of the filter changes
// with the records' state, so the reader asks it.
bool Draw(WorldEntityManager* manager, Drawn* out) {
    const SlotPool* pool = &manager->entityPool;
    const uint32_t words = pool->occupancy.wordCount;
    auto* roster = FrameArray<AllyRoster>(1);
    auto* records = FrameArray<const EntityPoolRecord*>(pool->inUse);
    auto* interactions = FrameArray<const InteractionRecord*>(pool->inUse);
    auto* occupancy = FrameArray<uint64_t>(words);
    if (roster == nullptr || records == nullptr || interactions == nullptr || occupancy == nullptr)
        return false;
    if (words > 0) std::memcpy(occupancy, pool->occupancy.words, sizeof(uint64_t) * words);
    int32_t count = 0;
    const auto capacity = static_cast<int32_t>(pool->inUse);
    EntityPoolIterator it;
    for (EntityPoolIterator::InitUnfiltered(&it, pool); !it.AtEnd() && count < capacity;
         EntityPoolIterator::NextSetBit(&it)) {
        const EntityPoolRecord* record = EntityPoolIterator::Record(&it);
        if (!IsAllyClass(record->handle.Resolve())) continue;
        // A second record of one handle resolves to the same entity, so it is listed here too.
        interactions[count] = &record->interaction;
        for (int32_t earlier = 0; earlier < count; ++earlier) {
            if (records[earlier]->handle == record->handle) {
                interactions[count] = interactions[earlier];
                break;
            }
        }
        records[count++] = record;
    }
    *roster = AllyRoster{count, records, interactions};
    out->roster = roster;
    out->occupancy = occupancy;
    out->wordCount = words;
    return true;
}

}  // namespace

bool IsAllyClass(WorldEntity* entity) {
    if (entity == nullptr) return false;
    return CharacterVariantC::Cast(entity) != nullptr || CharacterVariantE::CastAny(entity) != nullptr;
}

const AllyRoster* AllyRoster::Current(WorldEntityManager* manager) {
    if (manager == nullptr) return nullptr;
    // Read before the list is drawn: a change meanwhile leaves a key the next caller refuses.
    const uint64_t slotChanges = HandleSlotChanges();
    const uint64_t generation = FrameMemory::Generation();
    Published& published = State();
    const std::lock_guard hold(published.mutex);
    if (Stands(published.drawn, manager, slotChanges, generation)) return published.drawn.roster;
    published.drawn = Drawn{nullptr, manager, slotChanges, generation};
    if (!Draw(manager, &published.drawn)) published.drawn.roster = nullptr;
    return published.drawn.roster;
}
