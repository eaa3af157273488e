#include <cmath>
#include <cstring>
#include <new>

#include "engine/memory.h"
#include "knowledge/knowledge_tables.h"
#include "options/frame_state.h"
#include "world/spatial_cell_hash.h"
#include "world/world_entity_manager.h"
#include "world/world_time.h"

namespace {

constexpr int32_t kWorldHeapId = 94;
constexpr HeapTag kWorldTag{kWorldHeapId, 0};
constexpr HeapTag kEntityPoolTag{0, 0};
constexpr uint64_t kPairTimeTableKey = 0x2c0ab34f2d1dea4e;
constexpr int32_t kPairTimeTableCount = 28;
constexpr uint32_t kSpatialHashCapacity = 256;
constexpr uint32_t kSpatialHashMode = 2;
// The world's cell size in world units.
constexpr float kWorldCellSize = 8.0f;

// Record sizes of the lending pools: a shared world entry carries a 74,091-byte arena
// after its fields; a group record 30 member slots; a bulk record 256 entries.
constexpr uint64_t kSharedEntryRecordSize = 74091 + 256;
constexpr uint64_t kGroupRecordSize = 32 + 30 * (8 + sizeof(HandleAndTransform));

int32_t CurrentFrameNumber() {
    const FrameState* state = GetFrameState();
    return state == nullptr ? 0 : static_cast<int32_t>(state->frameCounter);
}

template <typename T>
T* MakeWorldObject() {
    void* memory = MemAllocTaggedAligned(sizeof(T), &kWorldTag, alignof(T) < 16 ? 16 : alignof(T));
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, sizeof(T));
    return new (memory) T;
}

template <typename T>
void FreeWorldObject(T*& object) {
    if (object == nullptr) return;
    object->~T();
    MemFreeTagged(object, sizeof(T), &kWorldTag, alignof(T) < 16 ? 16 : alignof(T));
    object = nullptr;
}

SpatialCellHash* MakeSpatialHash() {
    auto* hash = MakeWorldObject<SpatialCellHash>();
    if (hash == nullptr) return nullptr;
    SpatialCellHash::InitWithTag(hash, kSpatialHashCapacity, &kWorldTag, 0);
    hash->mode = kSpatialHashMode;
    hash->cellSize = kWorldCellSize;
    return hash;
}

PairTimeTable* MakePairTimeTable() {
    auto* table = MakeWorldObject<PairTimeTable>();
    if (table == nullptr) return nullptr;
    table->key = kPairTimeTableKey;
    table->count = kPairTimeTableCount;
    PairTimeTable::Reset(table);
    return table;
}

ActorRecordTable* MakeActorRecordTable() {
    auto* table = MakeWorldObject<ActorRecordTable>();
    if (table != nullptr) ActorRecordTable::Reset(table);
    return table;
}

void MakeRecordSlots(WorldEntityManager* m) {
    const size_t bytes = sizeof(RecordSlot) * WorldEntityManager::kRecordSlotCapacity;
    m->recordSlots = static_cast<RecordSlot*>(MemAllocTagged(bytes, &kWorldTag));
    if (m->recordSlots != nullptr) std::memset(m->recordSlots, 0, bytes);
    m->recordSlotCapacity = WorldEntityManager::kRecordSlotCapacity;
    m->recordSlotWord[0] = m->recordSlotWord[1] = 0;
    m->recordSlotCount = 0;
}

void WaitForJob(WorldEntityManager* m, int32_t job) {
    if (m->jobCounters[job] != nullptr) WaitAndReleaseCounter(&m->jobCounters[job]);
}

void ClearRecentBank(WorldEntityManager* m, int32_t bank) {
    EntityHandleRing& ring = m->recentEntities[bank];
    ring.head = 0;
    ring.tail = 0;
    ring.count = 0;
    m->recentEntityCounts[bank] = 0;
    m->recentEntityValues[bank] = 0;
}

}  // namespace

void WorldEntityManager::Init(WorldEntityManager* m) {
    m->recentEntityLimits[0] = 2;
    m->recentEntityLimits[1] = 4;
    m->recordListCount = 0;
    m->randomRequestMask = 0;
    m->weightTable = nullptr;
    m->weightTableFrame = CurrentFrameNumber() - 1;
    m->weightTableRef = kDefaultWeightTable;
    Reset(m);

    HeapScope::Push(&kWorldHeapId);
    m->spatialHash = MakeSpatialHash();
    m->stepContext = WorldStepContext::Construct(MemAllocTagged(sizeof(WorldStepContext), &kWorldTag));
    if (m->stepContext != nullptr) WorldStepContext::SetMode(m->stepContext, 0);
    m->pairTimeTable = MakePairTimeTable();
    m->actorRecordTable = MakeActorRecordTable();
    MakeRecordSlots(m);
    SlotPool::Init(&m->entityPool, kEntityPoolCapacity, sizeof(EntityPoolRecord), &kEntityPoolTag, 16);
    HeapScope::Pop();

    EventMemoryGlobals::Reset();
    NamedPointSampler::Init(&m->pointSampler);
    PathStore::Init(&m->navigationState);
    AreaRecordCounters::Clear(&m->areaMembership);

    SlotPool::Init(&m->sharedEntryPool, kSharedEntryCapacity, kSharedEntryRecordSize, &kWorldTag, 128);
    SlotPool::Init(&m->groupRecordPool, kGroupRecordCapacity, kGroupRecordSize, &kWorldTag, 128);
    m->worldTime = kNeverTime;
}

void WorldEntityManager::Reset(WorldEntityManager* m) {
    RequestEngineState::Reset(&m->requestEngineState);
    NamedPointSampler::Reset(&m->pointSampler);
    PathStore::Reset(&m->navigationState);
    AreaRecordCounters::Clear(&m->areaMembership);
    ClearRecentBank(m, 0);
    ClearRecentBank(m, 1);
    WaitForJob(m, WorldJob::Interaction);

    m->periodSwitch = 1;
    m->periodLength = kDefaultPeriod;
    std::memset(m->rotationOffsets, 0, sizeof(m->rotationOffsets));
    m->relationTimes[0] = m->relationTimes[1] = 0;
    m->frameStepTime = kNeverTime;
    m->hookTime = kNeverTime;
    WorldStateStream::Clear(&m->frameStepScheduler);

    WaitForJob(m, WorldJob::RequestBatch);
    WaitForJob(m, WorldJob::Interaction);
    WaitForJob(m, WorldJob::PointSampler);
    WaitForJob(m, WorldJob::StateStream);

    SlotPool::Destroy(&m->sharedEntryPool);
    SlotPool::Destroy(&m->groupRecordPool);
    SlotPool::Destroy(&m->bulkRecordPool);
    for (SlotPool& pool : m->auxPools) SlotPool::Destroy(&pool);

    m->interactionRequests.count = 0;
    m->pendingActionCount = 0;
    std::memset(static_cast<void*>(m->pendingActions), 0, sizeof(m->pendingActions));
    m->broadcastRequestMask = 0;
    m->broadcastTeamMask = 0;
    std::memset(m->registeredObjects, 0, sizeof(m->registeredObjects));
    m->registeredObjectCount = 0;
    m->hostileCount = 0;
    m->laneCount = 0;
    m->worldTime = kNeverTime;
}

void WorldEntityManager::Release(WorldEntityManager* m) {
    Reset(m);
    SlotPool::Destroy(&m->entityPool);
    PathStore::Release(&m->navigationState);
    NamedPointSampler::Release(&m->pointSampler);
    if (m->spatialHash != nullptr) SpatialCellHash::Destroy(m->spatialHash);
    FreeWorldObject(m->spatialHash);
    FreeWorldObject(m->stepContext);
    FreeWorldObject(m->pairTimeTable);
    FreeWorldObject(m->actorRecordTable);
    MemFreeTagged(m->recordSlots, sizeof(RecordSlot) * kRecordSlotCapacity, &kWorldTag);
    m->recordSlots = nullptr;
    m->recordSlotCapacity = 0;
}

void WorldEntityManager::SetWeightTable(WorldEntityManager* m, uint64_t nameHash) {
    m->weightTableRef = nameHash;
    m->weightTableFrame = CurrentFrameNumber() - 1;
}

void WorldEntityManager::SetPeriod(WorldEntityManager* m, float seconds, bool periodSwitch) {
    // NaN fails the comparison and counts as unset; so does a value too large for 32.32
    // time, which takes in the engine's unset float (the largest float).
    constexpr float kLargestSeconds = 2147483647.0f;
    if (seconds >= 0.0f && seconds < kLargestSeconds) {
        m->periodLength = static_cast<int64_t>(std::ldexp(static_cast<double>(seconds), 32));
        m->periodSwitch = periodSwitch ? 1 : 0;
        return;
    }
    m->periodLength = kDefaultPeriod;
    m->periodSwitch = 0;
}
