#pragma once

// The world entity manager (service 16): the entity pool and the world lock that guards
// it, the deferred entity actions, the shared world entries and record pools, and the
// members other subsystems keep inside the world. Members stay in this order.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/state_stream.h"
#include "engine/interaction/interaction.h"
#include "engine/jobs/jobs.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/probe_queue.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/slot_pool.h"
#include "engine/world/transform.h"
#include "gameplay/named_point_sampler.h"
#include "navigation/path_store.h"
#include "navigation/sight/view_profile_cache.h"
#include "world/entity_pool.h"
#include "world/handle_and_transform.h"

class Character;
class CharacterVariantB;
class FixedString;
struct NavReferenceRecord;
struct NavParameterRecord;
struct PairTimeTable;
struct ActorRecordTable;
struct SpatialCellHash;
class InteractionRequest;
struct InteractionBatchContext;
struct SharedWorldEntry;
struct SharedEntryHolder;
struct EntityCarrier;
struct GroupRecord;
struct BulkRecord;
struct PathCostContext;
struct AreaTrackingState;
struct WorldSnapshot;
struct WorldSnapshotHeader;
struct SnapshotRecord;
struct StateBatch;
class EntityCollector;

constexpr int32_t kWorldEntityManagerServiceId = 16;
constexpr uint32_t kEntityPoolCapacity = 128;
// The type key of the player's kind of character.
constexpr uint64_t kPlayerTypeKey = 0x333dc56ddffd8ea0;

// An action on an entity deferred to a safe point of the frame.
struct PendingEntityAction {
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kDestroy = 1;  // any non-zero value other than 2 destroys
    static constexpr int32_t kReplace = 2;

    EntityHandle handle;
    int32_t action;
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

// The engine's marker of the interaction requests (0 at start-up), cleared by each run of the
// interaction job while the engine's diagnostic switch is on.
extern uint64_t InteractionRequestMarker;

struct InteractionRequestList {
    static constexpr int32_t kCapacity = 32;

    InteractionRequest* records[kCapacity];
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

// Indexes of WorldEntityManager::jobCounters.
namespace WorldJob {
constexpr int32_t RequestBatch = 0;
constexpr int32_t Interaction = 1;
constexpr int32_t PointSampler = 2;
constexpr int32_t StateStream = 3;
constexpr int32_t Count = 4;
}  // namespace WorldJob

class EntityList;

class WorldEntityManager {
public:
    // Rebuilds the list: under the world lock, the handles of the live entities that pass the
    // list's blocked question, its accept test and the class tests its kind flags select, at
    // most the list's capacity.
    static void RefreshEntityList(EntityList* list);
    // The class that bit `bit` (0 to 3) of a list's kind flags tests; a bit without one
    // selects nothing.
    static constexpr int32_t kListKindClassCount = 4;
    static void SetListKindClass(int32_t bit, const ClassDescriptor* kind);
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
    // Hands the target to the character's navigation and refreshes its navigation state,
    // unless the character's route lock (navFlags bit 2) is set.
    static void RouteToEntity(WorldEntityManager* manager, Character* character, const WorldEntity* target);
    // Hands the object and the value to the character's navigation unless its route lock is
    // set; answers whether it was taken.
    static bool RouteToObject(WorldEntityManager* manager, Character* character, const void* object,
                              uint64_t value);
    static void SetWeightTable(WorldEntityManager* manager, uint64_t nameHash);
    static void SetPeriod(WorldEntityManager* manager, float seconds, bool periodSwitch);
    // The entity handles near `point` from the spatial hash, nearest cells first; 0 without a
    // hash, for a null out or a maximum of 0. The handles may be stale.
    static uint32_t QueryNear(const WorldEntityManager* manager, const Vec4& point, EntityHandle* out,
                              uint32_t maximum);
    // The cost of one path step (registered with the engine's named-handler registry).
    static float PathCost(const PathCostContext* context, const Vec4* from, const Vec4* to);

    static void AppendEntityCount(const WorldEntityManager* manager, FixedString* text);
    static void ClearRecordList(WorldEntityManager* manager);
    static void ClearRecentEvents(WorldEntityManager* manager);
    // The record holding exactly `handle` (slot and id), stale and pending ones included;
    // the caller holds the world lock.
    static EntityPoolRecord* FindRecordOfHandle(WorldEntityManager* manager, const EntityHandle& handle,
                                                std::source_location loc = std::source_location::current());

    // The per-frame world update (defined in world_update.cpp).
    static void Update(WorldEntityManager* manager);
    // The world update's sight and perception loops over the characters that may act: the
    // issue loop adds their probes to the probe queue in parallel jobs, the queue is traced,
    // and the results loop reads and resets it. The caller holds the world lock shared.
    static void RunIssueLoop(WorldEntityManager* manager);
    static void RunResultsLoop(WorldEntityManager* manager);
    static void CollectPendingActions(WorldEntityManager* manager);
    static bool AttachAnimationBinding(WorldEntityManager* manager, WorldEntity* entity);

    // ---- lookups and queries (defined in entity_lookup.cpp) ----
    // The name hash that answers with the local player's character.
    static constexpr uint64_t kLocalPlayerName = 0x2d19e518d40792b7;
    static WorldEntity* FindEntityByNameHash(WorldEntityManager* manager, uint64_t key, uint32_t filter,
                                             std::source_location loc = std::source_location::current());
    static EntityHandle* FindEntityHandleByScriptId(
        WorldEntityManager* manager, EntityHandle* out, uint64_t key,
        std::source_location loc = std::source_location::current());
    static WorldEntity* FindEntityByEngineKey(WorldEntityManager* manager, uint64_t key,
                                              std::source_location loc = std::source_location::current());
    static int32_t IndexOfEntityHandle(WorldEntityManager* manager, const EntityHandle& handle,
                                       std::source_location loc = std::source_location::current());
    static void SetEntityInteractionRecord(WorldEntityManager* manager, const EntityHandle& handle,
                                           const InteractionRecord& record,
                                           std::source_location loc = std::source_location::current());
    static const InteractionRecord* GetEntityInteractionRecord(
        WorldEntityManager* manager, const EntityHandle& handle,
        std::source_location loc = std::source_location::current());
    static int32_t GatherHeldInteractionRecords(WorldEntityManager* manager, InteractionRecord* out,
                                                int32_t maximum, const EntityHandle& excluded, uint8_t team,
                                                std::source_location loc = std::source_location::current());
    static WorldEntity* FindNearestCharacter(WorldEntityManager* manager, WorldEntity* query, float maximum,
                                             uint32_t flags, uint8_t team,
                                             std::source_location loc = std::source_location::current());
    static WorldEntity* FindNearestAlliedSnapshot(WorldEntityManager* manager, WorldEntity* entity,
                                                  float maximum,
                                                  std::source_location loc = std::source_location::current());
    static CharacterVariantB* FindNearestVariantB(WorldEntityManager* manager, WorldEntity* entity,
                                                  float maximum,
                                                  std::source_location loc = std::source_location::current());
    static int32_t CountAlliedSnapshots(WorldEntityManager* manager, uint8_t team,
                                        std::source_location loc = std::source_location::current());
    static int32_t CountObjectsInGroup(WorldEntityManager* manager, uint8_t team,
                                       std::source_location loc = std::source_location::current());
    static int32_t SelectFromBank(WorldEntityManager* manager, uint32_t bank, EntityHandle* out,
                                  int32_t count, int32_t modeMask,
                                  std::source_location loc = std::source_location::current());
    static void AdvanceRotation(WorldEntityManager* manager, uint32_t bank, uint32_t step,
                                std::source_location loc = std::source_location::current());
    static void RemoveFromAdmitted(WorldEntityManager* manager, const EntityHandle& handle);
    // Moves up to n handles from the two recent rings into `out` (empty, capacity 128 or more),
    // each bank in proportion to its share; the fraction left carries over to the next call.
    static void TakeFromRecentRings(WorldEntityManager* manager, uint32_t n, EntityHandleRing* out,
                                    std::source_location loc = std::source_location::current());
    // Sets bit j of `bitset` for the first entry j of `list` that is a live member of one of
    // the character's groups (kinds 0 to 2).
    static void MarkGroupMembers(WorldEntity* const* list, uint32_t count, uint64_t* bitset,
                                 const Character* character);
    // Joins, in the union-find forest `parent` over the list (parent[i] == i for a root), the
    // first entries of the live members of each group of kinds 0 to 2. Entries linked through
    // groups, as repeated MarkGroupMembers calls would mark them, end in one tree. Each group
    // is walked once, so the cost grows with the list, not with its square.
    static void JoinGroupMembers(WorldEntity* const* list, uint32_t count, uint32_t* parent);
    // Empties the world snapshot; a given header gets mode 2 and its second byte 0.
    static void ResetQueryResult(WorldSnapshot* result, WorldSnapshotHeader* header);

    // ---- the characters' presentation (presentation_gather.cpp, concealment.cpp) ----
    // Phase 2's gather: the look and goal batches of up to 16 characters each, the spheres and
    // the level grids around hinged objects and areas, handed to the engine's volume system.
    // Fetches the manager itself; each walk holds the world lock shared, no submission does.
    static void GatherPresentation();
    // *angle := the same angle within [-half turn, half turn].
    static void WrapAngle(float* angle);
    // b, or b moved by a full turn, whichever lies within a half turn of a.
    static float ShortestAngleTo(const float* a, const float* b);
    // Each character's concealment against the player's view; with no player character, or
    // a player whose view is not ready, every character's concealment reset instead.
    static void UpdateAllConcealment();

    // ---- action dispatch and whole-world walks (defined in action_dispatch.cpp) ----
    static constexpr int32_t kWorldActionCount = 17;
    static void RequestRandomAction(WorldEntityManager* manager, int32_t action);
    static void RequestBroadcastAction(WorldEntityManager* manager, int32_t action,
                                       const Character* character);
    static void DispatchRandomActions(WorldEntityManager* manager,
                                      std::source_location loc = std::source_location::current());
    static void DispatchBroadcastActions(WorldEntityManager* manager,
                                         std::source_location loc = std::source_location::current());
    // Carries out and empties pendingActions, as the phase-7 step does.
    static void ProcessPendingActions(WorldEntityManager* manager);
    static void ClearWorld(WorldEntityManager* manager,
                           std::source_location loc = std::source_location::current());
    static void RunEngineStepOnAll(WorldEntityManager* manager,
                                   std::source_location loc = std::source_location::current());
    static void CollectNavResults(WorldEntityManager* manager,
                                  std::source_location loc = std::source_location::current());
    static void ReplaceHandleEverywhere(WorldEntityManager* manager, const EntityHandle& oldHandle,
                                        const EntityHandle& newHandle,
                                        std::source_location loc = std::source_location::current());
    static void SendMessageToAllExcept(WorldEntityManager* manager, const WorldEntity* excluded,
                                       std::source_location loc = std::source_location::current());
    // The developer action of every entity, or of the selected ones: the handles are taken
    // under the shared world lock, the entities act after it is released.
    static void RunDebugActionOnAll(WorldEntityManager* manager,
                                    std::source_location loc = std::source_location::current());
    static void RunDebugActionOnSelected(WorldEntityManager* manager,
                                         std::source_location loc = std::source_location::current());
    // hookTime := the clock's current time, which SecondsSinceHook measures from.
    static void StampHookTime(WorldEntityManager* manager);
    static float SecondsSinceHook(const WorldEntityManager* manager);
    static bool IsRelationDelayOver(const WorldEntityManager* manager, const Character* character);
    static uint64_t* GetWeightTableRef(const WorldEntityManager* manager, uint64_t* out);
    static void RefreshCharacterReferencePoint(WorldEntityManager* manager, Character* character);
    // ---- the character's navigation reference (character_reference_setters.cpp) ----
    // The record the setters change: null for a null character, a locked reference or none.
    static NavReferenceRecord* GetCharacterReferenceRecord(WorldEntityManager* manager, Character* character);
    // Each setter leaves a null character, a locked reference or a missing record alone and
    // otherwise refreshes the character's navigation flags after the change.
    static void SetCharacterReferenceTransform(WorldEntityManager* manager, Character* character,
                                               const Transform& transform, float radius);
    static void SetCharacterReferenceEntity(WorldEntityManager* manager, Character* character,
                                            const EntityHandle& target, float radius);
    static void SetCharacterReferenceEntityRange(WorldEntityManager* manager, Character* character,
                                                 const EntityHandle& target, float range, uint32_t value);
    // Nothing, not even the refresh, when the record follows that object already.
    static void SetCharacterReferencePoint(WorldEntityManager* manager, Character* character,
                                           const void* object);
    // The reference is read from the keyed parameter record with the radius.
    static void UpdateCharacterReferencePoint(WorldEntityManager* manager, Character* character,
                                              const NavParameterRecord* record, float radius);
    static void AdjustCharacterReference(WorldEntityManager* manager, Character* character, float adjustment);
    // True when left alone; with a reference held only mode 0 is applied (false otherwise). No
    // refresh.
    static bool SetCharacterReferenceMode(WorldEntityManager* manager, Character* character, int32_t mode);
    // Bit 7 of the navigation flag byte alone, locked or not, without a refresh.
    static void SetCharacterNavigationFlag(WorldEntityManager* manager, Character* character, bool value);

    // ---- team queries, bulk actions and the world snapshot (team_queries.cpp, world_snapshot.cpp) ----
    // Whether the character is the nearest, by straight distance, of the entities with a valid
    // snapshot allied with its team to the point; the first of two equally near stays nearest.
    static bool IsNearestAlliedController(WorldEntityManager* manager, const Character* character,
                                          const Vec4& point);
    // Whether an entity with a valid snapshot allied with the character's team lies within the
    // allied search range of the point.
    static bool FindNearestAlliedController(WorldEntityManager* manager, const Character* character,
                                            const Vec4& point);
    static constexpr float kAlliedSearchRange = 20.0f;
    static bool TeamTest(WorldEntityManager* manager, const Character* character, uint64_t key);
    // False without a player character.
    static bool PlayerQuery(WorldEntityManager* manager);
    static bool ScriptIdExists(WorldEntityManager* manager, uint64_t id);
    static bool ScriptIdExistsLocked(WorldEntityManager* manager, uint64_t id);
    // Whether an entity that may act falls back to tracking the object.
    static bool IsTrackedByIdle(WorldEntityManager* manager, const WorldEntity* object);
    // Each takes the handles under the shared lock and acts after it, on handles resolved again.
    static void ApplyToHostiles(WorldEntityManager* manager, uint64_t relationKey, bool selectedOnly);
    static void ApplyToAllies(WorldEntityManager* manager, uint64_t relationKey, bool selectedOnly);
    static void ApplyToCharacters(WorldEntityManager* manager, bool destroy, bool selectedOnly);
    static void ApplyToSelected(WorldEntityManager* manager, bool destroy);
    static void ApplyBulkAction(const EntityHandle* list, int32_t count, bool destroy);
    static void DestroyEntity(WorldEntityManager* manager, WorldEntity* entity);
    static void CollectEntities(WorldEntityManager* manager, EntityCollector* collector);
    static void StampTeamContact(WorldEntityManager* manager, const Character* character);
    static int32_t GetRecordListCount(const WorldEntityManager* manager) { return manager->recordListCount; }
    static void UpdateFrameTime(WorldEntityManager* manager);
    static bool AreHostilesClearOfPlayer(WorldEntityManager* manager);
    static void ReportKindWeights(WorldEntityManager* manager);
    static void BuildWorldSnapshot(WorldEntityManager* manager, WorldSnapshot* snapshot,
                                   WorldSnapshotHeader* header, bool includePlayer, bool forceHostile,
                                   const Transform* playerTransform);
    // Stores key, value, the game clock's time and the byte 1; a record without a key is a
    // failed check.
    static void SetSnapshotRecord(SnapshotRecord* record, uint64_t key, uint64_t value);

    // ---- shared world entries and record pools (defined in shared_entries.cpp) ----
    // A new shared entry keyed by `owner`, with one reference; all 48 held is a failed check.
    static SharedWorldEntry* AcquireSlotRef(WorldEntityManager* manager, const EntityHandle& owner,
                                            uint8_t tag,
                                            std::source_location loc = std::source_location::current());
    static void AcquireSharedEntry(WorldEntityManager* manager, SharedWorldEntry* entry,
                                   const EntityHandle& owner);
    // Drops one reference; the last frees the record and clears its key.
    static void ReleaseSharedEntry(WorldEntityManager* manager, SharedWorldEntry* entry);
    // Releases the holder's entry when it names one, then clears the holder.
    static void ReleaseSharedEntryHolder(WorldEntityManager* manager, SharedEntryHolder* holder);
    // Null when the pool is exhausted (or was never given its records).
    static GroupRecord* AcquireGroupRecord(WorldEntityManager* manager);
    static void ReleaseGroupRecord(WorldEntityManager* manager, GroupRecord* record);
    static BulkRecord* AcquireBulkRecord(WorldEntityManager* manager);
    static void ReleaseBulkRecord(WorldEntityManager* manager, BulkRecord* record);
    static void ReleaseInteractionRequests(WorldEntityManager* manager);
    static void WaitInteractionJob(WorldEntityManager* manager);
    static void WaitSamplerJob(WorldEntityManager* manager);
    static uint64_t* GetListedRecord(const WorldEntityManager* manager, uint64_t* out, int32_t index,
                                     std::source_location loc = std::source_location::current());

    // ---- entering, replacing and removing entities (defined in entity_entry.cpp) ----
    // False when the pool is full and no out-of-action entity could be evicted. A character
    // that newly enters runs its enter step with the placement it was spawned with.
    static bool EnterEntity(WorldEntityManager* manager, WorldEntity* entity,
                            const void* placement = nullptr);
    // Takes the character's registration, world entry and group membership out, under the
    // world lock exclusive.
    static void UnregisterCharacter(WorldEntityManager* manager, Character* character);
    // Adds the script id to the list of ended lives (at most 48 distinct ids; nothing when it is
    // there already or the list is full).
    static constexpr int32_t kLifecycleIdCapacity = 48;
    static void AddLifecycleId(WorldEntityManager* manager, uint64_t id);
    uint64_t lifecycleIds[kLifecycleIdCapacity] = {};
    int32_t lifecycleIdCount = 0;
    // Non-zero when a record was removed. The Locked form is for a caller holding the world
    // lock exclusive.
    static int32_t RemoveEntity(WorldEntityManager* manager, WorldEntity* entity);
    static int32_t RemoveEntityLocked(WorldEntityManager* manager, WorldEntity* entity);
    // The replacement, or null when the entity was destroyed without one.
    static WorldEntity* ReplaceEntity(WorldEntityManager* manager, WorldEntity* entity);
    static void SetEntityLevel(WorldEntityManager* manager, Character* character, int32_t level);
    static void AdmitWithBank(AdmittedEntityVector* admitted, const EntityHandle& handle, uint8_t bank);
    static void RebuildRecentRing(WorldEntityManager* manager, uint32_t bank);
    static void RememberKind(WorldEntityManager* manager, uint64_t kind);

    // ---- the interaction points characters hold (defined in interaction_copies.cpp) ----
    // Keeps a copy of the character's held record under the manager's lock; the empty record
    // drops the copy.
    static void StoreInteractionRecord(WorldEntityManager* manager, const EntityHandle& handle,
                                       const InteractionRecord& record);
    // Up to `maximum` records other characters hold (not `handle`'s), of the team unless the
    // filter is 255; the count.
    static int32_t GatherEntityHandles(WorldEntityManager* manager, InteractionRecord* out, int32_t maximum,
                                       const EntityHandle& handle, uint8_t team);
    static uint64_t* ResolveKindId(uint64_t* out, uint64_t kind);
    static bool IsKindIdFree(WorldEntityManager* manager, uint64_t kind, bool checkRecent,
                             std::source_location loc = std::source_location::current());
    // Objects that carry an attached entity pointer (at most 256, none twice).
    static void RegisterObject(WorldEntityManager* manager, EntityCarrier* object);
    static void UnregisterObject(WorldEntityManager* manager, const EntityCarrier* object);
    static bool CanBeTargeted(WorldEntityManager* manager, Character* character);
    // The bank a level files an entity under; 2 means none.
    static uint8_t BankOfLevel(int32_t level);

    // ---- detail tiers (defined in detail_tiers.cpp) ----
    static void AssignDetailTiers(WorldEntityManager* manager,
                                  std::source_location loc = std::source_location::current());

    // Debug drawing of `trace` for `character` (trace_draw.cpp), and of the manager's trace
    // object for the player's character when there is one.
    static void DrawTrace(TraceObject* trace, Character* character);
    static void DrawPlayerTrace(WorldEntityManager* manager);
    // The body of the point-sampler job: one step of `pointSampler`.
    static void StepPointSampler(WorldEntityManager* manager);

    // ---- world frame steps of phases 2 and 7 (defined in world_frame_steps.cpp) ----
    // Called once per frame by the frame jobs, in this order.
    static void KickStateStreamJob(WorldEntityManager* manager);
    static void KickPhase2Jobs(WorldEntityManager* manager);
    static void StepPhase2(WorldEntityManager* manager);
    static void StepPhase7(WorldEntityManager* manager);
    // For every active variant D that watches for thrown objects and is held from acting: its
    // scan of the incoming objects.
    static void ScanThrowers(WorldEntityManager* manager);
    // Steps of KickPhase2Jobs without its waits and conditions; the frame loop does not call them.
    static void KickInteractionJob(WorldEntityManager* manager);
    static void KickPointSamplerJob(WorldEntityManager* manager);
    static void CollectTargetedObjects(WorldEntityManager* manager);
    static bool AnyTargetedObjectWithin(WorldEntityManager* manager, const Vec4& query);
    static void UpdateNavAgentModes(WorldEntityManager* manager);
    static void RefreshStalestCharacters(WorldEntityManager* manager);
    static void RaiseAmbientEvent(WorldEntityManager* manager);
    static void DrawPlayerProbeLines(WorldEntityManager* manager);
    // The interaction-request job's body: the requests of this frame, then their release.
    static void RunInteractionJob(WorldEntityManager* manager);
    static void UpdateInteractionRequests(WorldEntityManager* manager);
    // A request for the character's point list, or null when the list is unknown, its point is
    // taken or the character may not use it now (interaction_requests.cpp).
    static InteractionRequest* BuildInteractionRequest(WorldEntityManager* manager, Character* character,
                                                       int32_t listIndex, const GameTime* age,
                                                       InteractionBatchContext* context, JobCounter** batch);
    // The state-stream writer job's body, the body of each of its batch jobs, and the reader
    // of a received stream (world_state_stream.cpp).
    static void WriteStateStream(WorldEntityManager* manager);
    static void WriteStateBatch(WorldEntityManager* manager, StateBatch* batch);
    static void ReadStateStream(WorldEntityManager* manager);

    // ---- late world pass (defined in late_pass.cpp) ----
    // Phase 7, on the late world pass job's thread only.
    static void LatePass(WorldEntityManager* manager);
    static void RunCharacterPass(WorldEntityManager* manager);
    static void RunNearestFirstPass(WorldEntityManager* manager);
    static void RunKnowledgeBankPass(WorldEntityManager* manager);
    static void RunKnowledgeModePass(WorldEntityManager* manager);
    // Each coordinator's frame steps (its target assignment among them), before the knowledge
    // passes follow the new choices.
    static void RunCoordinatorPass(WorldEntityManager* manager);
    // The best subject of every character hostile to the local player's team that may act.
    static void RunBestSubjectPass(WorldEntityManager* manager);
    static void RunHostileRecordPass(WorldEntityManager* manager);
    static void RebuildSpatialHash(WorldEntityManager* manager);
    // Orders two distance entries by their leading 32-bit float, ascending: -1, 0 or 1.
    static int32_t CompareSquaredDistance(const void* a, const void* b);

    float lastFrameStep;
    EntityPool entityPool;
    PendingEntityAction pendingActions[kPendingActionCapacity];
    int32_t pendingActionCount;
    int64_t periodLength;
    uint8_t periodSwitch;
    StateStream frameStepScheduler;  // the world state stream, sized and filled once per frame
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
    uint32_t recordSlotCount;    // read position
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
    struct InteractionCopy {
        EntityHandle owner;
        InteractionRecord record;
    };
    static constexpr uint32_t kInteractionCopyCapacity = 256;
    Mutex interactionCopyLock;
    InteractionCopy interactionCopies[kInteractionCopyCapacity];
    uint32_t interactionCopyCount;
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
    // The frame's probe batch; a group of probes is reserved and submitted under probeLock.
    ProbeQueue probeQueue;
    SpinLock probeLock;
    // The view profiles and parameters sight candidates keep between tests.
    ViewProfileCache viewProfileCache;
    // When sight last saw a hostile actor clearly; the never stamp after a world reset.
    int64_t lastSightingTime = kNeverTime;

    static void StampLastSighting(WorldEntityManager* manager);
    // When the last spaced variant-E reaction started; the never stamp until one did.
    GameTime lastSpacedReactionTime = kNeverTime;

    // Entities a job outside the world's safe points asks it to destroy; the phase-7 step
    // destroys them with its pending actions. False when the queue is full.
    static constexpr int32_t kRemovalRequestCapacity = 16;
    static bool QueueEntityRemoval(WorldEntityManager* manager, const EntityHandle& handle);
    SpinLock removalLock;
    EntityHandle removalRequests[kRemovalRequestCapacity];
    int32_t removalRequestCount = 0;
};

// The world entity manager (service 16), or null before start-up registered it.
WorldEntityManager* GetWorldEntityManager();

// Set each phase 2 when the player's character carries the tag kPlayerTagEntry.
extern uint8_t PlayerTagFlag;
constexpr uint64_t kPlayerTagEntry = 0x17e35e014a95764d;
// Lets the late pass run its knowledge and character passes while the game clock is paused.
extern uint8_t LatePassesWhilePaused;

// The world's cell-size setting: the edge of a spatial-hash cell in world units.
extern float WorldCellSize;
// The world's area tracking record, set up by Init and cleared by Reset.
AreaTrackingState* GetWorldAreaTracking();
