/*
 * Builds the world entity manager inside memory the caller supplies, then offers a few small
 * operations on the finished object. Construction runs through one function that hands pools,
 * rings and tables to their own construct helpers and stores the remaining start values itself.
 * The other functions clear lists, report the entity count, find a pool record by handle, and
 * build iterators from the manager's entity pool and world lock. No function here locks the world
 * lock in its own body; it is either passed on to the iterators or left to the caller.
 */
#include "world/world_entity_manager.h"

#include <cstring>
#include <new>

#include "engine/core/assert.h"
#include "engine/core/fixed_string.h"
#include "engine/core/game_time.h"
#include "engine/core/services.h"

WorldStepContext* WorldStepContext::Construct(void* memory) {
    if (memory == nullptr) return nullptr;
    // Placement new: the object lives in the caller's block, which must be aligned and large
    // enough and must not be given to delete.
    return new (memory) WorldStepContext{0, 0};
}

void WorldStepContext::SetMode(WorldStepContext* context, int32_t mode) {
    context->mode = mode;
}

void RequestEngineState::Reset(RequestEngineState* state) {
    std::memset(state->words, 0, sizeof(state->words));
    // Zeroing alone would leave 0, which is a usable index; -1 is not.
    state->index = -1;
}

namespace {

// Every id of the lane table starts as this 32-byte pattern: eight "no object" ids.
constexpr uint32_t kLanePattern[8] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX,
                                      UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};

// The engine time value the frame time holds before the first frame sets it.
constexpr int64_t kFrameTimeStart = 0;

// An empty ring whose storage points at its own entries array. A bytewise copy would still point
// into the source ring, so a ring has to be constructed where it will stay.
void ConstructRing(EntityHandleRing* ring) {
    ring->head = 0;
    ring->tail = 0;
    ring->count = 0;
    ring->storage = ring->entries;
    ring->capacity = EntityHandleRing::kCapacity;
    for (EntityHandle& handle : ring->entries) handle.Clear();
}

void ConstructSlotGroups(SlotGroups* groups) {
    for (SlotGroup& group : groups->groups) {
        group.word = 0;
        for (SlotGroupSlot& slot : group.slots) slot = {255, 0, 0};
    }
    groups->first = groups->groups;
    groups->count = SlotGroups::kGroupCount;
}

void ConstructLaneTable(uint32_t* table) {
    // Each pass writes eight ids, so 128 lanes take 16 copies. The capacity must stay a multiple
    // of 8: with 130, the last copy would start at 128 and write up to index 135.
    for (uint32_t i = 0; i < WorldEntityManager::kLaneCapacity; i += 8) {
        std::memcpy(table + i, kLanePattern, sizeof(kLanePattern));
    }
}

}  // namespace

// The memory must be non-null, aligned and large enough for the whole manager. The result holds
// pointers into itself (admitted entities, recent rings, slot groups), so it must not be relocated
// afterwards.
WorldEntityManager* WorldEntityManager::Construct(void* memory) {
    // Value-initialised: members the table leaves unset start as zero, not as whatever the
    // block held.
    auto* m = new (memory) WorldEntityManager();
    SlotPool::Construct(&m->entityPool);
    for (PendingEntityAction& action : m->pendingActions) action = {{}, PendingEntityAction::kNone};
    m->periodLength = 0;
    m->frameStepScheduler.Clear();
    m->relationTimes[0] = m->relationTimes[1] = 0;
    m->stepContext = nullptr;
    m->pairTimeTable = nullptr;
    m->actorRecordTable = nullptr;
    for (SlotPool& pool : m->auxPools) SlotPool::Construct(&pool);
    m->frameStepTime = 0;
    m->hookTime = 0;
    m->spatialHash = nullptr;
    m->interactionRequests.count = 0;
    RequestEngineState::Reset(&m->requestEngineState);
    m->traceObject = {};
    m->randomRequestMask = 0;
    // Only the reference gets a value here; the table pointer stays null, so construction needs no
    // table lookup.
    m->weightTableRef = kDefaultWeightTable;
    m->weightTable = nullptr;
    m->weightTableFrame = -1;
    for (JobCounter*& counter : m->jobCounters) counter = nullptr;
    SlotPool::Construct(&m->sharedEntryPool);
    for (EntityHandle& key : m->sharedEntryKeys) key.Clear();
    m->recordSlotCount = 0;
    m->recordSlotWord[0] = m->recordSlotWord[1] = 0;
    m->recordSlotCapacity = 0;
    // Null storage goes with the capacity of 0 set above; the two must change together.
    m->recordSlots = nullptr;
    SlotPool::Construct(&m->groupRecordPool);
    SlotPool::Construct(&m->bulkRecordPool);
    ConstructLaneTable(m->laneTable);
    m->auxLock.word = 0;
    NamedPointSampler::Construct(&m->pointSampler);
    PathStore::Construct(&m->navigationState);
    m->areaMembership = {0, 0};
    ConstructSlotGroups(&m->slotGroups);
    m->admissionTime = kNeverTime;
    m->admittedEntities.storage = m->admittedEntities.inlineEntries;
    m->admittedEntities.capacity = AdmittedEntityVector::kCapacity;
    m->admittedEntities.count = 0;
    for (EntityHandleRing& ring : m->recentEntities) ConstructRing(&ring);
    m->recentEntityCounts[0] = m->recentEntityCounts[1] = 0;
    m->recentEntityLimits[0] = m->recentEntityLimits[1] = 1;
    m->recentEntityValues[0] = m->recentEntityValues[1] = 0;
    m->worldTime = 0;
    m->frameTime = kFrameTimeStart;
    m->recentEventCount = 0;
    return m;
}

void WorldEntityManager::AppendEntityCount(const WorldEntityManager* manager, FixedString* text) {
    // The cast makes the argument match %llu whatever integer width the pool's counter has.
    text->AppendFormat("World entities: %llu\n", static_cast<unsigned long long>(manager->entityPool.inUse));
}

void WorldEntityManager::ClearRecordList(WorldEntityManager* manager) {
    // The old entries stay in recordList, so readers must go by the count.
    manager->recordListCount = 0;
}

void WorldEntityManager::ClearRecentEvents(WorldEntityManager* manager) {
    manager->recentEventCount = 0;
    // Unlike the record list, the entries are wiped too, so no old kind remains to be matched past
    // the count.
    std::memset(manager->recentEvents, 0, sizeof(manager->recentEvents));
}

EntityPoolRecord* WorldEntityManager::FindRecordOfHandle(WorldEntityManager* manager,
                                                         const EntityHandle& handle,
                                                         std::source_location loc) {
    EntityPoolIterator it;
    // The unfiltered iterators receive the pool but not the world lock, which is why the caller
    // must already hold it. The scan is linear and stops at the first match.
    EntityPoolIterator::InitUnfiltered(&it, &manager->entityPool);
    EntityPoolIterator end;
    EntityPool::EndUnfiltered(&manager->entityPool, &end);
    for (; it.index != end.index; EntityPoolIterator::NextSetBit(&it)) {
        EntityPoolRecord* record = EntityPoolIterator::Record(&it, loc);
        if (record->handle == handle) return record;
    }
    return nullptr;
}

EntityPoolIterator* EntityPoolIterator::Init(EntityPoolIterator* iterator, WorldEntityManager* manager,
                                             uint32_t filter, std::source_location loc) {
    return Init(iterator, &manager->entityPool, &manager->worldLock, filter, loc);
}

EntityPoolIterator EntityPool::End(const WorldEntityManager* manager) {
    // The manager is const here but the iterator takes a mutable lock, hence the cast. The filter
    // matches the one Begin uses, so the two form a pair.
    return End(&manager->entityPool, const_cast<SharedMutex*>(&manager->worldLock), EntityFilter::Default);
}

EntityPoolIterator* EntityPool::Begin(WorldEntityManager* manager, EntityPoolIterator* out) {
    return EntityPoolIterator::Init(out, manager, EntityFilter::Default);
}

WorldEntityManager* GetWorldEntityManager() {
    return ServiceLocator::GetAs<WorldEntityManager>(kWorldEntityManagerServiceId);
}
