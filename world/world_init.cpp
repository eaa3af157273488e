/*
 * Brings the world manager up, returns it to an empty state and takes it down again. Init sets up
 * shared tables, calls Reset, and only then makes the heap objects and pools. Reset waits for the
 * world jobs before it clears counters, queues and caches and destroys the lending pools; the
 * entity pool and the heap objects outlive it. Release calls Reset first and then frees those as
 * well. The remaining functions change the weight table and the period, or pass spatial and path
 * cost queries on.
 */
#include <cmath>
#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "character/core/character_group_registry.h"
#include "engine/core/game_time.h"
#include "engine/core/scoped_service.h"
#include "engine/core/services.h"
#include "engine/data/keyed_values.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/spatial/named_handlers.h"
#include "engine/startup/engine_main.h"
#include "engine/world/world_hooks.h"
#include "engine/world/world_records.h"
#include "entities/base/attached_object_owner.h"
#include "entities/types/entity_request_slots.h"
#include "gameplay/area_tracking_state.h"
#include "knowledge/knowledge_tables.h"
#include "navigation/routes/graph_cache.h"
#include "options/frame_state.h"
#include "world/candidate_record_pool.h"
#include "world/path_cost.h"
#include "world/spatial_cell_hash.h"
#include "world/team_entity_sets.h"
#include "world/tracker/character_tracker.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kWorldHeapId = 94;
constexpr HeapTag kWorldTag{kWorldHeapId, 0};
constexpr HeapTag kEntityPoolTag{0, 0};
constexpr uint64_t kPairTimeTableKey = 0x2c0ab34f2d1dea4e;
constexpr int32_t kPairTimeTableCount = 28;
constexpr uint32_t kSpatialHashCapacity = 256;
constexpr uint32_t kSpatialHashMode = 2;
constexpr uint32_t kWorldTableEntries = 32;
constexpr uint32_t kWorldTableFlags = 65;
constexpr uint32_t kWorldListEntries = 32;
constexpr int32_t kEngineDebugServiceId = 15;
// The channel key and value a weight-table change is posted with.
constexpr uint64_t kWeightTableChannelKey = 0xf2d193de2d1b3cd4;
constexpr int32_t kWeightTablePostValue = 100;
constexpr float kWeightTablePostFactor = 1.0f;
// The optional pools' record size derives from engine memory region 232.
constexpr int32_t kAuxRegion = 232;
constexpr uint64_t kAuxRegionDivisor = 448;
constexpr HeapTag kDebugTag{11, 0};
constexpr uint32_t kAuxPoolCapacity[3] = {32, 32, 128};
// Read by the same index as kAuxPoolCapacity: the third pool holds 128 records, each three times
// the size that AuxRecordSize gives.
constexpr uint64_t kAuxPoolScale[3] = {1, 1, 3};
// Bulk records hold 256 entries of a handle and a word.
constexpr uint64_t kBulkRecordSize = 256 * 24;

// The area table holds no records here, so the world's tracking record binds none.
constexpr uint64_t kAreaTrackingReference = 0;

AreaTrackingState g_areaTracking{};

// Record sizes of the lending pools: a shared world entry carries a 74,091-byte arena
// after its fields; a group record 30 member slots; a bulk record 256 entries.
constexpr uint64_t kSharedEntryRecordSize = 74091 + 256;
constexpr uint64_t kGroupRecordSize = 32 + 30 * (8 + sizeof(HandleAndTransform));

// The engine's optional debug feature: the development mode.
bool DebugFeatureOn() {
    return IsEngineModeOn(0);
}

// Fits PathCost to the signature of the callback registry. The cast is not checked at run time, so
// the context registered callers pass must be a PathCostContext; the region is ignored.
float PathCostHandler(const void* context, const void* /*region*/, const Vec4* from, const Vec4* to) {
    return WorldEntityManager::PathCost(static_cast<const PathCostContext*>(context), from, to);
}

void* FirstDebugGetter() {
    (void)GetWorldEntityManager();
    return nullptr;
}

void* SecondDebugGetter() {
    return GetWorldEntityManager();
}

void OnEntityEvent(WorldEntity* entity, NamedMessage* event) {
    // Events for entities that are not characters end here.
    if (Character* character = CastToCharacter(entity)) EntityOf(character)->HandleMessage(event);
}

// Service 15 asks for a world callback; the world has nothing for it to do.
void EmptyServiceCallback() {}

void RegisterCallbacks() {
    WorldHooks::SetEntityEventHook(OnEntityEvent);
    // The service may be absent; the entity event hook is then still set, and only the callback is
    // left out.
    auto* service = ServiceLocator::GetAs<EngineScopedService>(kEngineDebugServiceId);
    if (service != nullptr) EngineScopedService::RegisterCallback(service, EmptyServiceCallback);
}

// b = region 232's size / 448, raised to the next multiple of 128.
uint64_t AuxRecordSize() {
    const uint64_t b = GetMemoryRegionSize(kAuxRegion) / kAuxRegionDivisor;
    // With a region of 1,000,000 bytes, b is 2232, and (2232 + 127) / 128 * 128 gives 2304. An
    // exact multiple such as 256 stays as it is. A region below 448 bytes gives 0.
    return (b + 127) / 128 * 128;
}

void MakeAuxPools(WorldEntityManager* m) {
    const uint64_t b = AuxRecordSize();
    // A zero record size means the region is too small or empty, so no optional pool is made.
    if (b == 0) return;
    for (int32_t i = 0; i < 3; ++i) {
        SlotPool::Init(&m->auxPools[i], kAuxPoolCapacity[i], b * kAuxPoolScale[i], &kDebugTag, 128);
    }
}

// Gives 0 when there is no frame state; the callers that subtract one then store -1.
int32_t CurrentFrameNumber() {
    const FrameState* state = GetFrameState();
    return state == nullptr ? 0 : static_cast<int32_t>(state->frameCounter);
}

template <typename T>
T* MakeWorldObject() {
    // Size, tag and alignment must match what FreeWorldObject passes, so change them in both
    // places. The alignment is never less than 16.
    void* memory = MemAllocTaggedAligned(sizeof(T), &kWorldTag, alignof(T) < 16 ? 16 : alignof(T));
    if (memory == nullptr) return nullptr;
    return new (memory) T();  // value-initialised: every member starts zero
}

template <typename T>
void FreeWorldObject(T*& object) {
    if (object == nullptr) return;
    object->~T();
    MemFreeTagged(object, sizeof(T), &kWorldTag, alignof(T) < 16 ? 16 : alignof(T));
    // The pointer comes in by reference and is cleared here, so a member that was already freed is
    // skipped by the null test above.
    object = nullptr;
}

SpatialCellHash* MakeSpatialHash() {
    auto* hash = MakeWorldObject<SpatialCellHash>();
    if (hash == nullptr) return nullptr;
    SpatialCellHash::InitWithTag(hash, kSpatialHashCapacity, &kWorldTag, 0);
    hash->mode = kSpatialHashMode;
    // Copied when the hash is built; a later change of WorldCellSize does not reach a hash that
    // already exists.
    hash->cellSize = WorldCellSize;
    return hash;
}

PairTimeTable* MakePairTimeTable() {
    auto* table = MakeWorldObject<PairTimeTable>();
    if (table == nullptr) return nullptr;
    // Key and count are filled in before Reset runs on the table, so Reset works on a table that
    // already has its size.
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
    // Release works out the same byte count to free the slots, so both must change together.
    const size_t bytes = sizeof(RecordSlot) * WorldEntityManager::kRecordSlotCapacity;
    m->recordSlots = static_cast<RecordSlot*>(MemAllocTagged(bytes, &kWorldTag));
    if (m->recordSlots != nullptr) std::memset(m->recordSlots, 0, bytes);
    m->recordSlotCapacity = WorldEntityManager::kRecordSlotCapacity;
    m->recordSlotWord[0] = m->recordSlotWord[1] = 0;
    m->recordSlotCount = 0;
}

void WaitForJob(WorldEntityManager* m, int32_t job) {
    // A null counter means there is no job to wait for in this slot, which is the case before the
    // first start.
    if (m->jobCounters[job] != nullptr) WaitAndReleaseCounter(&m->jobCounters[job]);
}

// Empties the ring and its totals but leaves recentEntityLimits alone. Init alone sets those
// limits, 2 for bank 0 and 4 for bank 1, and they have to survive every Reset.
void ClearRecentBank(WorldEntityManager* m, int32_t bank) {
    EntityHandleRing& ring = m->recentEntities[bank];
    ring.head = 0;
    ring.tail = 0;
    ring.count = 0;
    m->recentEntityCounts[bank] = 0;
    m->recentEntityValues[bank] = 0;
}

}  // namespace

float WorldCellSize = 8.0f;

// The manager must arrive with null job counters, because the Reset below waits on each counter
// that is not null.
void WorldEntityManager::Init(WorldEntityManager* m) {
    m->recentEntityLimits[0] = 2;
    m->recentEntityLimits[1] = 4;
    NamedCallbackRegistry::Register(kPathCostHandlerKey, PathCostHandler);

    EngineWorldTable::SetUp(GetEngineWorldTable(), kWorldTableEntries, kWorldTableFlags);
    CharacterGroupRegistry::Init(GetCharacterGroupRegistry());
    EngineWorldState::SetUp(GetEngineWorldState());
    CandidateRecordPool::Init(GetCandidateRecordPool());
    EngineWorldList::SetUp(GetEngineWorldList(), kWorldListEntries);
    AreaTrackingState::Init(GetWorldAreaTracking(), kAreaTrackingReference);

    m->recordListCount = 0;
    m->randomRequestMask = 0;
    m->weightTable = nullptr;
    // One frame behind the current one, so the stored number differs from this frame's: in frame
    // 100 it is 99.
    m->weightTableFrame = CurrentFrameNumber() - 1;
    m->weightTableRef = kDefaultWeightTable;
    // Has to come before the pools are made further down, because Reset destroys the lending and
    // optional pools. It also means that SlotPool::Destroy must cope with pools that have not been
    // set up yet.
    Reset(m);

    if (DebugFeatureOn()) {
        MakeAuxPools(m);
        WorldHooks::SetDebugGetters(FirstDebugGetter, SecondDebugGetter);
    }
    RegisterCallbacks();

    // The world heap is the current scope until the matching Pop. A return added in between would
    // leave it pushed for whatever runs next.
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
    EngineGlobalWorldRecord::SetUp(GetEngineGlobalWorldRecord());
    // Made only in development mode, like the optional pools; Reset still destroys it in either
    // mode.
    if (DebugFeatureOn())
        SlotPool::Init(&m->bulkRecordPool, kBulkRecordCapacity, kBulkRecordSize, &kDebugTag, 128);
    m->worldTime = kNeverTime;
    CharacterTracker::Init(GetCharacterTracker());
    ViewProfileCache::Init(&m->viewProfileCache);
}

void WorldEntityManager::Reset(WorldEntityManager* m) {
    // Every world job ends before the state it works on is reset: the point sampler's job
    // may still run from the last frame's phase 2. The interaction job starts and ends the
    // request batch, so it ends first: until then the batch's counter is the job's own.
    WaitForJob(m, WorldJob::Interaction);
    for (int32_t job = 0; job < WorldJob::Count; ++job) WaitForJob(m, job);
    RequestEngineState::Reset(&m->requestEngineState);
    EntityRequestSlots::Reset(GetEntityRequestSlots());
    NamedPointSampler::Reset(&m->pointSampler);
    PathStore::Reset(&m->navigationState);
    AreaRecordCounters::Clear(&m->areaMembership);
    ClearRecentBank(m, 0);
    ClearRecentBank(m, 1);

    m->periodSwitch = 1;
    // The same default length as the fallback in SetPeriod, but here with the switch on.
    m->periodLength = kDefaultPeriod;
    std::memset(m->rotationOffsets, 0, sizeof(m->rotationOffsets));
    m->relationTimes[0] = m->relationTimes[1] = 0;
    m->frameStepTime = kNeverTime;
    m->hookTime = kNeverTime;

    WaitForJob(m, WorldJob::Interaction);
    WaitForJob(m, WorldJob::RequestBatch);
    WaitForJob(m, WorldJob::PointSampler);
    WaitForJob(m, WorldJob::StateStream);
    // Only once its writer has finished: the job writes into the stream until it ends.
    m->frameStepScheduler.Clear();

    // These pools are not made again here. Code that borrows from them needs a fresh Init after a
    // Reset.
    SlotPool::Destroy(&m->sharedEntryPool);
    SlotPool::Destroy(&m->groupRecordPool);
    SlotPool::Destroy(&m->bulkRecordPool);
    for (SlotPool& pool : m->auxPools) SlotPool::Destroy(&pool);

    m->interactionRequests.count = 0;
    EngineWorldTable::Reset(GetEngineWorldTable());
    EngineWorldState::TearDown(GetEngineWorldState());
    CandidateRecordPool::Destroy(GetCandidateRecordPool());
    CharacterGroupRegistry::Shutdown(GetCharacterGroupRegistry());
    AreaTrackingState::Reset(GetWorldAreaTracking());
    AttachedObjectOwner::Reset(GetAttachedObjectOwner());
    EngineWorldSync::Reset(GetEngineWorldSync());
    GetGraphCache()->Reset();
    ViewProfileCache::Reset(&m->viewProfileCache);
    m->lastSightingTime = kNeverTime;

    m->pendingActionCount = 0;
    // The cast to void pointer marks the raw zeroing as intended for the element type; all-zero
    // bytes must therefore be a valid empty action.
    std::memset(static_cast<void*>(m->pendingActions), 0, sizeof(m->pendingActions));
    {
        // The count is cleared under removalLock, so it can't change in the middle of another
        // thread's work under the same lock.
        const SpinHold hold(&m->removalLock);
        m->removalRequestCount = 0;
    }
    m->broadcastRequestMask = 0;
    m->broadcastTeamMask = 0;
    std::memset(m->registeredObjects, 0, sizeof(m->registeredObjects));
    m->registeredObjectCount = 0;
    m->hostileCount = 0;
    m->laneCount = 0;
    m->worldTime = kNeverTime;
}

void WorldEntityManager::Release(WorldEntityManager* m) {
    // Goes first because it waits for the jobs, which may still be using the entity pool, sampler
    // and path store freed below.
    Reset(m);
    SlotPool::Destroy(&m->entityPool);
    TeamEntitySets::Reset();
    PathStore::Release(&m->navigationState);
    NamedPointSampler::Release(&m->pointSampler);
    // Destroy works on the hash's contents and needs the object alive, so it must precede
    // FreeWorldObject, which ends the object and clears the pointer.
    if (m->spatialHash != nullptr) SpatialCellHash::Destroy(m->spatialHash);
    FreeWorldObject(m->spatialHash);
    FreeWorldObject(m->stepContext);
    FreeWorldObject(m->pairTimeTable);
    FreeWorldObject(m->actorRecordTable);
    MemFreeTagged(m->recordSlots, sizeof(RecordSlot) * kRecordSlotCapacity, &kWorldTag);
    m->recordSlots = nullptr;
    m->recordSlotCapacity = 0;
    EngineGlobalWorldRecord::Release(GetEngineGlobalWorldRecord());
    ViewProfileCache::Destroy(&m->viewProfileCache);
}

void WorldEntityManager::SetWeightTable(WorldEntityManager* m, uint64_t nameHash) {
    m->weightTableRef = nameHash;
    // Steps the stored frame back by one as Init does, so the new name is not taken as already
    // handled in the current frame.
    m->weightTableFrame = CurrentFrameNumber() - 1;
    KeyedValueChannel::Post(kWeightTableChannelKey, m->weightTableRef, kWeightTablePostValue,
                            kWeightTablePostFactor);
}

uint32_t WorldEntityManager::QueryNear(const WorldEntityManager* m, const Vec4& point, EntityHandle* out,
                                       uint32_t maximum) {
    // Needs the hash that Init makes and Release frees, so queries belong between those two calls.
    return SpatialCellHash::QueryNear(m->spatialHash, point, out, maximum);
}

float WorldEntityManager::PathCost(const PathCostContext* context, const Vec4* from, const Vec4* to) {
    return ComputePathCost(context, from, to);
}

AreaTrackingState* GetWorldAreaTracking() {
    return &g_areaTracking;
}

void WorldEntityManager::SetPeriod(WorldEntityManager* m, float seconds, bool periodSwitch) {
    // NaN fails the comparison and counts as unset; so does a value too large for 32.32
    // time, which takes in the engine's unset float (the largest float).
    constexpr float kLargestSeconds = 2147483647.0f;
    // As a float the limit rounds to 2147483648, or 2^31. The largest float below it is
    // 2147483520, which still fits a signed 64-bit value after the shift by 32 bits. Zero is
    // accepted and gives a period of length 0.
    if (seconds >= 0.0f && seconds < kLargestSeconds) {
        // Scaling by 2^32 gives 32.32 time: 2.5 seconds become 10737418240, or 0x280000000. Going
        // through double keeps every bit of the float.
        m->periodLength = static_cast<int64_t>(std::ldexp(static_cast<double>(seconds), 32));
        m->periodSwitch = periodSwitch ? 1 : 0;
        return;
    }
    // Negative, unset and oversized values end here. The switch goes off whatever the caller
    // passed in periodSwitch.
    m->periodLength = kDefaultPeriod;
    m->periodSwitch = 0;
}
