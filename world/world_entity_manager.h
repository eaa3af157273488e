#pragma once

// The world entity manager (service 16): the entity pool and the world lock that guards
// it, the deferred entity actions, the shared world entries and record pools, and the
// members other subsystems keep inside the world. Members stay in this order.

#include <cstddef>
#include <cstdint>

#include "engine/entity.h"
#include "engine/jobs.h"
#include "engine/slot_pool.h"
#include "engine/sync.h"
#include "engine/transform.h"
#include "gameplay/named_point_sampler.h"
#include "navigation/path_store.h"
#include "world/entity_pool.h"

class FixedString;
struct PairTimeTable;
struct ActorRecordTable;
struct SpatialCellHash;
struct InteractionPointRequest;

constexpr int32_t kWorldEntityManagerServiceId = 16;
constexpr uint32_t kEntityPoolCapacity = 128;

// An action on an entity deferred to a safe point of the frame.
struct PendingEntityAction {
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kDestroy = 1;  // any non-zero value other than 2 destroys
    static constexpr int32_t kReplace = 2;

    EntityHandle handle;
    int32_t action;
};

// The world state stream, sized and filled once per frame.
struct WorldStateStream {
    uint8_t* data;
    uint64_t size;
    uint64_t capacity;
    uint64_t readPosition;

    static void Clear(WorldStateStream* stream);
};

// The engine's step context fed by the world frame steps.
struct WorldStepContext {
    int32_t mode;
    uint32_t steps;

    static WorldStepContext* Construct(void* memory);
    // Its first operation: selects the mode the steps run in.
    static void SetMode(WorldStepContext* context, int32_t mode);
};

// The engine's state of the interaction requests; only its index has a start value.
struct RequestEngineState {
    uint32_t words[7];
    int32_t index;

    static void Reset(RequestEngineState* state);
};

// The trace object drawn for the player's character.
struct TraceObject {
    uint8_t active;
    uint8_t ready;
    uint32_t pointCount;
};

struct InteractionRequestList {
    static constexpr int32_t kCapacity = 32;

    InteractionPointRequest* records[kCapacity];
    int32_t count;
};

// A ring of 32-byte record slots.
struct RecordSlot {
    uint8_t bytes[32];
};

struct SharedWordLock {
    SpinLock lock;
    uint64_t word;
};

struct SlotGroupSlot {
    uint8_t tag;
    uint64_t value;
    uint32_t value32;
};

struct SlotGroup {
    static constexpr int32_t kSlotCount = 16;

    uint64_t word;
    SlotGroupSlot slots[kSlotCount];
};

struct SlotGroups {
    static constexpr int32_t kGroupCount = 16;

    SlotGroup groups[kGroupCount];
    SlotGroup* first;
    int32_t count;
};

struct AdmittedEntity {
    EntityHandle handle;
    uint8_t bank;
};

// Kept in entity-id order.
struct AdmittedEntityVector {
    static constexpr uint32_t kCapacity = 128;

    AdmittedEntity* storage;
    uint32_t capacity;
    uint32_t count;
    AdmittedEntity inlineEntries[kCapacity];
};

struct EntityHandleRing {
    static constexpr uint32_t kCapacity = 128;

    uint32_t head;
    uint32_t tail;
    uint32_t count;
    EntityHandle* storage;
    uint32_t capacity;
    EntityHandle entries[kCapacity];
};

struct RecentEvent {
    uint64_t resolvedKind;
    uint64_t kind;
};

// A record of an entity handle and a transform.
struct HandleAndTransform {
    EntityHandle handle;
    Transform transform;

    // Empty handle, identity transform.
    static void Init(HandleAndTransform* record);
};

// Indexes of WorldEntityManager::jobCounters.
namespace WorldJob {
constexpr int32_t RequestBatch = 0;
constexpr int32_t Interaction = 1;
constexpr int32_t PointSampler = 2;
constexpr int32_t StateStream = 3;
constexpr int32_t Count = 4;
}  // namespace WorldJob

class WorldEntityManager {
public:
    static constexpr uint32_t kPendingActionCapacity = 128;
    static constexpr uint32_t kRecordListCapacity = 48;
    static constexpr uint32_t kSharedEntryCapacity = 48;
    static constexpr uint32_t kGroupRecordCapacity = 34;
    static constexpr uint32_t kBulkRecordCapacity = 256;
    static constexpr uint32_t kRecordSlotCapacity = 64;
    static constexpr uint32_t kLaneCapacity = 128;
    static constexpr uint32_t kRegisteredObjectCapacity = 256;
    static constexpr uint32_t kRecentEventCapacity = 12;
    static constexpr uint32_t kGatherListCount = 6;
    static constexpr uint64_t kDefaultWeightTable = 0xebada5168620c5fe;
    static constexpr int64_t kDefaultPeriod = 0xbb800000000;  // 3000 seconds
    // The values the world lock is built with.
    static constexpr uint64_t kWorldLockKey = 0x5eee6bd1389fc;
    static constexpr uint32_t kWorldLockSpin = 25;

    // Builds every member with its start value in `memory`; allocates nothing, takes no lock.
    static WorldEntityManager* Construct(void* memory);
    // Wires the manager to its neighbours, empties it and makes its pools and owned objects.
    static void Init(WorldEntityManager* manager);
    // Finishes outstanding jobs, destroys the pools and returns the per-world members to
    // their start values. The pools are not rebuilt.
    static void Reset(WorldEntityManager* manager);
    // Frees what Init made. The program keeps its manager for good; tests release theirs.
    static void Release(WorldEntityManager* manager);
    static void SetWeightTable(WorldEntityManager* manager, uint64_t nameHash);
    static void SetPeriod(WorldEntityManager* manager, float seconds, bool periodSwitch);

    static void AppendEntityCount(const WorldEntityManager* manager, FixedString* text);
    static void ClearRecordList(WorldEntityManager* manager);
    static void ClearRecentEvents(WorldEntityManager* manager);
    // The record holding exactly `handle` (slot and id), stale and pending ones included;
    // the caller holds the world lock.
    static EntityPoolRecord* FindRecordOfHandle(WorldEntityManager* manager, const EntityHandle& handle,
                                                std::source_location loc = std::source_location::current());

    // The per-frame world update (defined in world_update.cpp).
    static void Update(WorldEntityManager* manager);
    static void CollectPendingActions(WorldEntityManager* manager);
    static bool AttachAnimationBinding(WorldEntityManager* manager, WorldEntity* entity);

    float lastFrameStep;
    EntityPool entityPool;
    PendingEntityAction pendingActions[kPendingActionCapacity];
    int32_t pendingActionCount;
    int64_t periodLength;
    uint8_t periodSwitch;
    WorldStateStream frameStepScheduler;
    int64_t relationTimes[2];
    WorldStepContext* stepContext;
    PairTimeTable* pairTimeTable;
    ActorRecordTable* actorRecordTable;
    SlotPool auxPools[3];
    int32_t recordListCount;
    uint64_t recordList[kRecordListCapacity];
    int64_t frameStepTime;
    int64_t hookTime;
    SpatialCellHash* spatialHash;
    InteractionRequestList interactionRequests;
    RequestEngineState requestEngineState;
    TraceObject traceObject;
    uint32_t randomRequestMask;
    uint64_t weightTableRef;
    const void* weightTable;
    int32_t weightTableFrame;
    uint32_t broadcastRequestMask;
    uint32_t broadcastTeamMask;
    JobCounter* jobCounters[WorldJob::Count];
    SlotPool sharedEntryPool;
    Mutex sharedEntryLock;
    uint16_t sharedEntryCounts[kSharedEntryCapacity];
    EntityHandle sharedEntryKeys[kSharedEntryCapacity];
    uint8_t sharedEntryTags[kSharedEntryCapacity];
    uint32_t recordSlotCount;  // read position
    uint32_t recordSlotWord[2];  // write position, count
    uint32_t recordSlotCapacity;
    RecordSlot* recordSlots;
    SlotPool groupRecordPool;
    Mutex groupRecordLock;
    SlotPool bulkRecordPool;
    Mutex bulkRecordLock;
    uint32_t rotationOffsets[kGatherListCount];
    uint32_t laneCount;
    uint32_t laneTable[kLaneCapacity];
    SharedWordLock auxLock;
    SharedMutex worldLock;
    RwLock auxLock2;
    NamedPointSampler pointSampler;
    PathStore navigationState;
    AreaRecordCounters areaMembership;
    SlotGroups slotGroups;
    RwLock registeredObjectsLock;
    void* registeredObjects[kRegisteredObjectCapacity];
    int32_t registeredObjectCount;
    int64_t admissionTime;
    int32_t hostileCount;
    AdmittedEntityVector admittedEntities;
    EntityHandleRing recentEntities[2];
    uint8_t recentEntityCounts[2];
    uint8_t recentEntityLimits[2];
    uint32_t recentEntityValues[2];
    int64_t worldTime;
    SpinLock frameSpinLock;
    int64_t frameTime;
    uint32_t recentEventCount;
    RecentEvent recentEvents[kRecentEventCapacity];
};

// The world entity manager (service 16), or null before start-up registered it.
WorldEntityManager* GetWorldEntityManager();
