#pragma once

// The family registry: the one global object of entity family A. It knows every registered
// family-A entity through the 512-slot table, sets the family up at start-up, updates every
// registered entity on six jobs in frame phase 7 (Update), rebuilds the proxy set and gives a
// few entities a slow step in phase 5 (FrameTasks), captures the view the per-entity step
// tests against, and holds the family's developer switches.
//
// Walks take `lock` shared and visit the occupancy bits in slot order, keeping only slots whose
// handle resolves to a live family-A entity (and touching it).

#include <bit>
#include <cstdint>

#include "engine/actors/family_a_slot_table.h"
#include "engine/render/proxy_set.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class EngineController;
class FamilyAEntity;
struct FamilyAGatherList;
class LinearHeap;
class FamilyASlotTable;

struct FamilyAWatchList {
    static constexpr int32_t kCapacity = 8;

    // The first entry that is empty, stale or holds the handle takes it, with reach =
    // max(value, second); false when all eight hold other live handles.
    static bool AddOrUpdate(FamilyAWatchList* list, const EntityHandle& handle, float value, float second);
    // Clears the entry of the handle; false when none holds it.
    static bool Remove(FamilyAWatchList* list, const EntityHandle& handle);
    // Live entries with a value above 0.
    static uint32_t CountActive(const FamilyAWatchList* list);
    // The largest value and reach over the live entries (0 and 0 without one).
    static void MaxValues(const FamilyAWatchList* list, float* maxValue, float* maxReach);

    EntityHandle handles[kCapacity];
    float values[kCapacity];
    float reaches[kCapacity];
};

// The handles of the live family-A entities, refreshed on demand by whoever reads it.
class FamilyAEntityList {
public:
    static constexpr uint32_t kCapacity = 512;

    virtual ~FamilyAEntityList() = default;
    // The handles of every live registered entity, in slot order, under the registry's lock.
    virtual void Refresh();
    // Whether the list keeps this entity; the plain list keeps every one.
    virtual bool Keeps(const FamilyAEntity* entity) const {
        (void)entity;
        return true;
    }

    uint32_t count = 0;
    EntityHandle handles[kCapacity];
};

// The live family-A entities whose team relation to `team` is true (wantRelation 0) or false
// (wantRelation 1).
class FamilyARelationList : public FamilyAEntityList {
public:
    FamilyARelationList(uint8_t team, uint8_t wantRelation) : team(team), wantRelation(wantRelation) {}
    bool Keeps(const FamilyAEntity* entity) const override;

    uint8_t team;
    uint8_t wantRelation;
};

// The developer switches of the steering code (0 at start but disableEdgeObstacles).
struct FamilyASteeringSwitches {
    uint8_t drawAlign = 0;
    uint8_t drawCorridor = 0;
    uint8_t drawFollow = 0;
    uint8_t drawAvoidance = 0;
    uint8_t drawAvoidanceText = 0;
    uint8_t drawSeparation = 0;
    uint8_t drawNeighbourObstacles = 0;
    uint8_t drawSeek = 0;
    uint8_t drawFollowForce = 0;
    uint8_t disableAlign = 0;
    uint8_t disableCorridor = 0;
    uint8_t disableFollowSpeed = 0;
    uint8_t disableLaneObstacles = 0;
    uint8_t disableEdgeObstacles = 1;
    uint8_t disableSeparation = 0;
    uint8_t disableNeighbourObstacles = 0;
    uint8_t disableSeek = 0;
    uint8_t avoidanceSideMode = 0;
    uint8_t disableDirectionClassA = 0;
    uint8_t disableDirectionClassB = 0;
    uint8_t drawDirectionClass = 0;
};

// A cursor over the occupancy bits: clears the lowest set bit of the current word and moves
// to the next non-zero word; `slot` is 512 at the end.
struct FamilyARegistryCursor {
    const uint64_t* bits;
    uint64_t word;
    int32_t wordCount;
    int32_t end;
    int32_t wordIndex;
    int32_t slot;

    static void Begin(FamilyARegistryCursor* cursor, const uint64_t* bits);
    static void Next(FamilyARegistryCursor* cursor);
};

struct FamilyARegistry {
    static constexpr int32_t kCapacity = FamilyASlotTable::kCapacity;
    static constexpr int32_t kWords = kCapacity / 64;
    static constexpr int32_t kRegion = 142;
    static constexpr int32_t kSetUpHeap = 5;
    static constexpr int32_t kFrameHeap = 18;
    static constexpr int32_t kUpdateJobs = 6;
    static constexpr int32_t kRoundRobinMin = 2;
    static constexpr int32_t kRoundRobinMax = 6;

    int32_t spawnLimit;
    // First run of developer switches.
    uint8_t suppressSpawns;
    uint8_t selectedEntityOnly;
    uint8_t noInterceptors;
    uint8_t suspendProxySet;       // RebuildProxySet only resets the set
    uint8_t forceNeighbourSearch;  // every entity gathers its neighbours
    uint8_t drawWatchRadii;
    uint8_t interceptorSwitch;
    uint8_t pendingAction;  // one-shot reaction request on the selected entity
    int32_t pendingActionValue;
    // Second run.
    uint8_t drawNeighbours;
    uint8_t drawLaneProbes;
    uint8_t drawMotion;
    int32_t debugLimit;
    // Third run.
    uint8_t drawViewPlanes;
    uint8_t freezeView;  // Update keeps the last captured view
    uint8_t hideAll;     // no entity is marked visible
    uint8_t keepCulled;  // culled entities are not removed
    uint8_t updateAllToggle;
    uint8_t updateAllSwitch;  // held by a script native
    uint8_t cadenceByDistance;
    uint8_t alwaysTrackRegion;
    uint8_t useCheckSwitch;
    uint8_t turnSwitch;        // no entity turns on the spot
    uint8_t reactionSwitch;    // reactions play whatever the entity's state
    uint8_t stepLengthSwitch;  // forward steps are measured whole, not along the facing
    uint8_t debugAxesSwitch;
    uint8_t commandTrace;  // debug lines of the commands of the entities the debug filter allows
    float restInterval;
    int32_t roundRobinSlot;
    ProxySet proxySet;
    Mutex proxyMutex;  // guards proxySet and the frame step
    uint64_t reservedWord;
    Vec4 viewPlanes[5];
    Vec4 viewPosition;
    Vec4 viewDirection;
    FamilyAWatchList watchList;
    FamilyASteeringSwitches steering;
    uint64_t occupancy[kWords];
    RwLock lock;  // guards walks over occupancy and the slot table

    // The family's memory of set-up: taken from heap 5 at set-up, released at shutdown.
    void* setUpBlock;
    size_t setUpBlockSize;

    static void Construct(FamilyARegistry* registry);
    // The family's start-up step: nothing when memory region 142 has no size.
    static void SetUp(FamilyARegistry* registry);
    // Gives back what SetUp took (at program end).
    static void Release(FamilyARegistry* registry);
    // The per-frame step of phase 7: captures the view, then updates every registered entity
    // on six jobs.
    static void Update(FamilyARegistry* registry);
    // The family's phase-5 task: the proxy set, then the round robin.
    static void FrameTasks(FamilyARegistry* registry);
    static void RebuildProxySet(FamilyARegistry* registry);
    static void StepRoundRobin(FamilyARegistry* registry);
    // What the engine's per-frame calls run of the family: nothing.
    static void FrameHook() {}
    // Destroys every registered family-A entity and empties the registry (the world is cleared).
    static void DestroyAll(FamilyARegistry* registry);

    // The slot index (kInvalidSlot when the table is full) is written to *outSlot and returned.
    static int32_t* Register(int32_t* outSlot, FamilyAEntity* entity, uint32_t value, float radius);
    // A negative slot does nothing.
    static void Unregister(uint64_t key, int32_t slot);
    static void UpdateSlot(FamilyAEntity* entity, uint32_t value, float radius);

    static int32_t Count(const FamilyARegistry* registry);
    // The entity of that script id (the primary player's entity for kPrimaryPlayerKey, when it
    // is of family A), the checked entity of a slot, and the entity registered under a key
    // (null for the invalid slot value); null when none.
    static constexpr uint64_t kPrimaryPlayerKey = 0x2d19e518d40792b7;
    static FamilyAEntity* FindByScriptId(const FamilyARegistry* registry, uint64_t key);
    static FamilyAEntity* EntityAtSlot(int32_t slot);
    static FamilyAEntity* EntityAtKey(uint64_t key);
    // The nearest live peer within `radius` that the entity's team is hostile to and that no
    // seeker claimed lately; null without the spatial helper or when none.
    static FamilyAEntity* FindNearest(const FamilyAEntity* entity, float radius);
    // The slot records strictly within `radius` of `position`, in slot order: first those the
    // querier's team is hostile to (none for team 255), then the others; a record of radius 0
    // only with includeZeroRadius. The own slot is skipped. Returns countA + countB.
    static int32_t GatherNear(FamilyASlotTable* table, FamilyAGatherList* list, uint8_t team, int32_t ownSlot,
                              const Vec4& position, float radius, bool includeZeroRadius, bool draw);
    // GatherNear for a script query (no own slot, zero radii included, drawn for draw >= 0) and
    // for an entity's neighbours; both leave the list as it was without the spatial helper.
    static int32_t QueryInRadius(FamilyAGatherList* list, uint8_t team, const Vec4& position, float radius,
                                 float draw);
    static void GatherNearForEntity(FamilyAGatherList* list, const FamilyAEntity* entity,
                                    const Vec4& position, float radius);
    // Watches the handle's entity with value and reach (value <= 0 stops watching it); false
    // when the handle does not resolve, the list is full or, to stop, it was not watched.
    static bool SetWatch(const EntityHandle& handle, float value, float second);
    // Tells every entity near the current player, outside the player's team, within the
    // watched reach (family-A entities within their own threshold) that the player is close.
    static void AlertWatchedProximity(FamilyARegistry* registry);

    static EntityHandle* HandleAtSlot(const FamilyARegistry* registry, EntityHandle* out, int32_t slot);

    // The view tests of a sphere {centre, radius} against the captured planes.
    static bool IsSphereInView(const FamilyARegistry* registry, const Vec4& sphere);
    static bool IsBeyondFarPlane(const FamilyARegistry* registry, const Vec4& sphere);
    // As IsSphereInView over `count` planes from `first`, widened by `margin`: plane first + i
    // takes lane i % 4, as the planes are tested four at a time.
    static bool IsSphereInsidePlanes(const FamilyARegistry* registry, const Vec4& sphere, const Vec4& margin,
                                     int32_t first, int32_t count);
    static float ViewDistance(const FamilyARegistry* registry, const Vec4& sphere);

    // The three lists other code refreshes and reads: the entities related to the player team,
    // those not related to it, and all of them.
    static FamilyARelationList* RelationTrueList();
    static FamilyARelationList* RelationFalseList();
    static FamilyAEntityList* AllEntitiesList();

    // Callbacks registered by SetUp.
    static void OnObjectRemoved(void* object);
    static void OnEngineEvent(EngineController* object);

    // Visits every live registered entity under `lock` shared, in slot order.
    template <typename Visit>
    static void ForEachLive(FamilyARegistry* registry, Visit&& visit);
};

FamilyARegistry* GetFamilyARegistry();
// The live family-A entity of the slot (touched), or null: stale and foreign slots give null.
FamilyAEntity* FamilyARegistryEntityAt(const FamilyARegistry* registry, int32_t slot);

template <typename Visit>
void FamilyARegistry::ForEachLive(FamilyARegistry* registry, Visit&& visit) {
    registry->lock.LockShared();
    FamilyARegistryCursor cursor;
    for (FamilyARegistryCursor::Begin(&cursor, registry->occupancy); cursor.slot < kCapacity;
         FamilyARegistryCursor::Next(&cursor)) {
        if (FamilyAEntity* entity = FamilyARegistryEntityAt(registry, cursor.slot))
            visit(entity, cursor.slot);
    }
    registry->lock.UnlockShared();
}
