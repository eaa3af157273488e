#pragma once

// The event service (service 14): its object, the service state (response tables, team
// switches, the latched key, the ready and dirty flags), the shared state its set-up builds
// (the five keyed maps, scope keys, registered items, the service entity), its frame steps
// and the raise operations that turn contexts, values, ids or properties into events.

#include <cstddef>
#include <cstdint>

#include "engine/core/named_callback.h"
#include "engine/core/phase_result.h"
#include "engine/core/random.h"
#include "engine/data/named_table.h"
#include "engine/events/event_completion.h"
#include "engine/events/event_instance.h"
#include "engine/memory/memory.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/messages.h"
#include "events/pooled_hash_map.h"

struct JobCounter;
class EventContext;
struct LockedKeyVector;
struct SpawnParameterSet;
struct NamedEventParams;

constexpr int32_t kEventServiceId = 14;
constexpr int32_t kService13Id = 13;
constexpr int32_t kEventStateAlreadyStarted = 0xcf10000;

// The engine-side start state of the event service that the build and a reload set.
struct EventServiceState {
    uint8_t flags;  // bit 0: started
    int32_t counter;
    int32_t index;
};

// The extra role keys a response's settings name.
struct ExtraRoleKeys {
    int32_t count;
    const uint64_t* keys;
};

// A response's settings block: its priority and second level (-1 unset), the extra role keys
// its instance tracks, and a word of the response's own.
struct ResponseSettings {
    int8_t priority;
    int8_t secondLevel;
    uint8_t bytes[6];
    const ExtraRoleKeys* extraRoles;
    uint64_t lastWord;
};

// What a chosen candidate carries on down the response chain.
struct ResponsePayload {
    const void* objectA;  // replace the inherited objects when not null
    const void* objectB;
    TypedValue target;  // its first word: the event raised on the target's role
    uint64_t targetWord;
    uint64_t targetKey;  // the role the chain turns to; 0: none
    TypedValue value;
    uint64_t word;
    uint8_t byte;  // the redirect kind the target's actor is asked about
    uint8_t instanceBytes[2];
    uint64_t followUpKey;  // triggered in the script machine; 0: none
    float delayMinimum;    // seconds; a maximum above the minimum draws between them
    float delayMaximum;
};

// One entry of a response table: the candidate responses for one event key.
struct ResponseEntry {
    uint32_t candidateCount;
    const TypedValue* candidates;      // their first word: the chosen key
    const void* const* criteria;       // one per candidate
    const ResponseSettings* settings;  // null: the service's default settings
    int64_t lastUse;
    uint32_t session;
    const ResponsePayload* const* payloads;  // one per candidate, or null
};

// A table of response entries keyed by event key, registered by other code.
struct ResponseTable {
    uint64_t key;
    NamedTable entries;
};

struct TeamSwitch {
    uint8_t teamIndex;
    uint8_t disabled;
};

// The engine's region client of the event service: asked by the engine for its memory use.
class EventRegionClient : public NamedCallback {
public:
    static constexpr uint64_t kKey = 0x8dc5f23c3945d86f;
    EventRegionClient();
    int32_t Run(void* argument) override;
};

struct EventServiceGlobals {
    static constexpr int32_t kTableCapacity = 40;
    static constexpr int32_t kTeamCount = 16;

    ResponseTable* responseTables[kTableCapacity];
    int32_t tableCount;
    TeamSwitch teamTable[kTeamCount];
    int32_t ready;
    int16_t dirty;
    uint64_t dirtyWord;
    uint64_t currentInstanceId;
    void* currentInstanceData;
    uint64_t latchedKey;
    ResponseSettings defaultSettings;
    uint8_t immediateMode;
    EventRegionClient* regionClient;
};

// One record of the registered items: a response table and the objects that go with it.
struct RegisteredItem {
    uint64_t key;
    int32_t tag;
    void* first;
    void* second;
    void* third;
};

struct CrowdCensus {
    int32_t countA;
    int32_t countB;
    uint8_t flagA;
    uint8_t flagB;
};

// What the set-up builds once and the other operations of the service use.
struct EventServiceShared {
    static constexpr int32_t kRegisteredItemCapacity = 128;
    static constexpr int32_t kAddedScopeCapacity = 8;

    uint64_t primaryScopeKey;
    uint64_t alternateScopeKey;
    uint64_t fallbackScopeKey;
    uint64_t addedScopes[kAddedScopeCapacity];
    int32_t addedScopeCount;
    int32_t allowedScopeCount;
    const uint64_t* allowedScopes;
    PooledHashMap aliasIndex;
    PooledHashMap kindIndex;
    PooledHashMap stampIndex;
    PooledHashMap pointerSlots;
    PooledHashMap nameReferences;
    RegisteredItem* registeredItems;
    int32_t registeredItemCount;
    CrowdCensus census;
    Random setUpRandom;
    Random choiceRandom;
    Random participantRandom;
    Mutex scopeMutex;
    EntityHandle serviceEntity;
    uint8_t setUp;
    uint8_t alternateContentSet;  // which scope key the content set is read from
    NamedCallback* callbacks[2];
    void* regionBlock;
    size_t regionBlockSize;
    Allocator* regionBlockHeap;
};

class EventService {
public:
    static constexpr int32_t kStorageRegion = 65;
    static constexpr int32_t kMapHeap = 47;
    static constexpr uint64_t kServiceEntityType = 0x9dcd28a0dd9959ad;
    static constexpr uint64_t kAllowedScopeList = 0xc00b1626cbfccbe6;
    static constexpr uint64_t kAllowedScopeGroup = 0xc6fd06e2fbbc83ea;
    static constexpr uint64_t kConfigTable = 0x429223d308d01163;
    static constexpr uint64_t kLatchChannel = 0xf3e47d2529b8e3c9;

    virtual ~EventService() = default;

    uint64_t word = 0;

    // ---- set-up and frame steps ----
    // Once per process: builds the shared state, registers service 14 and spawns the service
    // entity; a set-up whose service entity did not resolve runs whole again next time.
    static void SetUp();
    // Once: keeps the allowed-scope key list when the name registry has one.
    static void LoadAllowedScopeKeys();
    // The same routine under the name the game build calls it by.
    static void LoadNameList() { LoadAllowedScopeKeys(); }
    // Phase 4's last step: flushes the deferred name requests unless deferred, then ticks the
    // service entity.
    static void FrameStep();
    // Run when a level's entities are gone.
    static void ResetLevelState();
    // Every performer that does not let its participant choose releases its engine id without
    // stopping it.
    static void MarkFamilyBEntities();
    // Run once at the end of the program.
    static int32_t ShutDown();
    static bool IsSetUp();

    // ---- the service object and its state ----
    static EventService* Construct(void* object);
    static void Init(EventService* service);
    static bool IsReady(const EventService* service);
    static void ClearReady(EventService* service);
    static bool IsDirty();
    static void ClearDirty();
    // Replaces the table with the key, else appends it; a full registry ignores it.
    static ResponseTable* AddTable(EventService* service, uint64_t key, ResponseTable* table);
    static void RemoveTable(EventService* service, uint64_t key);
    static void RelocateTables(EventService* service, const void* newBase, const void* oldStart,
                               const void* oldEnd);
    static void SetMode(EventService* service, int32_t kind, int32_t a, int32_t b);
    static void ResetMode(EventService* service, int32_t a, int32_t b);
    static void ResetTeams(EventService* service, int32_t a, int32_t b);
    static void SetTeamEnabled(EventService* service, uint32_t team, bool enabled);
    static bool IsTeamEnabled(const EventService* service, uint32_t team);
    // False while another key is latched; else latches and publishes the key.
    static bool LatchKey(EventService* service, uint64_t key);
    // The number of used entries over all tables that the report lists.
    static int32_t ReportTables(EventService* service);

    // ---- raising ----
    static void RaiseFromContext(EventService* service, uint64_t eventKey, EventContext* context,
                                 LockedKeyVector* extraValues, EventCompletion* completion, uint8_t flag);
    static void RaiseWithValues(EventService* service, uint64_t eventKey, LockedKeyVector* values,
                                const EventInstanceHandle& instance, EventCompletion* completion,
                                uint8_t flag);
    static void RaiseForEntities(EventService* service, uint64_t eventKey, uint32_t count,
                                 const uint64_t* ids, LockedKeyVector* values,
                                 const EventInstanceHandle& instance, EventCompletion* completion,
                                 uint8_t flag);
    static void RaiseForEntity(EventService* service, uint64_t eventKey, const EntityHandle& entity,
                               LockedKeyVector* values, const EventInstanceHandle& instance,
                               EventCompletion* completion, uint8_t flag);
    static void RaiseForTwo(EventService* service, uint64_t eventKey, const EntityHandle& first,
                            const EntityHandle& second, LockedKeyVector* values,
                            const EventInstanceHandle& instance, EventCompletion* completion, uint8_t flag);
    static void RaiseForThree(EventService* service, uint64_t eventKey, const EntityHandle& first,
                              const EntityHandle& second, const EntityHandle& third, LockedKeyVector* values,
                              const EventInstanceHandle& instance, EventCompletion* completion, uint8_t flag);
    static void RaiseForFour(EventService* service, uint64_t eventKey, const EntityHandle& first,
                             const EntityHandle& second, const EntityHandle& third,
                             const EntityHandle& fourth, LockedKeyVector* values,
                             const EventInstanceHandle& instance, EventCompletion* completion, uint8_t flag);
    static void RaiseRoleArrays(EventService* service, uint64_t eventKey, uint32_t count,
                                const uint64_t* roleKeys, const uint64_t* roleIds, LockedKeyVector* values,
                                const EventInstanceHandle& instance, EventCompletion* completion,
                                uint8_t flag);
    // Raises the event the record's properties name, for the character and the entities the
    // properties name.
    static void RaiseFromProperties(EventService* service, WorldEntity* character,
                                    const SpawnParameterSet* record);
    // Raises the event of the named event's name, with the character in the first role.
    static void RaiseNamedEvent(EventService* service, const WorldEntity* character,
                                const NamedEventParams* event);
    // Immediate handling, or a queued kind-1 request.
    static void Dispatch(EventService* service, uint64_t eventKey, LockedKeyVector* values,
                         const EventInstanceHandle& instance, EventCompletion* completion, uint8_t flag);
    // Queued mode only: a kind-2 request that continues the instance with the record.
    static void QueueInstanceRequest(EventService* service, const EventInstanceHandle& instance,
                                     const void* record, LockedKeyVector* values, uint8_t flag,
                                     EventCompletion* completion);
    // The response handling of a dispatched event: the gate, the instance, then the chain.
    static void HandleImmediately(EventService* service, uint64_t eventKey, LockedKeyVector* values,
                                  const EventInstanceHandle& instance, EventCompletion* completion,
                                  uint8_t flag);
    // Told of every event the response handling is handed, with the values it gets (tests
    // read what a dispatch hands on through it); null stops it.
    using HandlingObserver = void (*)(uint64_t eventKey, LockedKeyVector* values);
    static void ObserveHandling(HandlingObserver observer);
    // A copy of the values re-centred on the role of the key, from the response-rule store;
    // the values themselves for role 0, a key that is no role key, or null values.
    static LockedKeyVector* RemapRoleValues(EventService* service, uint64_t roleKey, LockedKeyVector* values);

    // ---- response handling ----
    // One step of the response chain; true when a delayed response was spawned.
    static bool HandleKey(EventService* service, WorldEntity* actor, EventInstanceHandle* instance,
                          uint64_t key, LockedKeyVector* values, const struct ResponseRecord* parent,
                          EventCompletion* completion);
    static void RedirectToRole(EventService* service, EventInstanceHandle* instance,
                               const struct ResponseRecord* record, LockedKeyVector* values, bool notify,
                               EventCompletion* completion);
    static void EnqueueResponse(EventService* service, WorldEntity* actor, EventInstanceHandle* instance,
                                uint64_t lineKey, const uint64_t* secondKey, LockedKeyVector* values,
                                EventCompletion* completion);
    static struct ResponseChoice* SelectResponse(struct ResponseChoice* out, uint64_t key,
                                                 LockedKeyVector* values, bool hasParent);
    // out := {the newest use stamp of the entries, tag 8}; entries of another session count
    // as never used.
    static TypedValue* LatestUseTime(EventService* service, TypedValue* out,
                                     const ResponseEntry* const* entries, int32_t count);
    static void BindInstanceRoles(EventService* service, EventInstanceHandle* instance,
                                  const ResponseSettings* settings, LockedKeyVector* values);
    static void BindInstanceRolesIfUnbound(EventService* service, EventInstanceHandle* instance,
                                           LockedKeyVector* values, const ResponseSettings* settings);
    static void EndInstance(EventService* service, EventInstanceHandle* instance);
    static bool AttachInstanceToRoles(EventService* service, EventInstanceHandle* instance,
                                      LockedKeyVector* values, WorldEntity* entity);
    // Stamps every table's entry for the key with now and the current session.
    static void StampResponse(EventService* service, uint64_t key);
    static uint64_t GetCurrentInstanceId();
    static void* GetCurrentInstanceData();

    // Starts the event flush job once *prerequisite (when set) has finished; *out receives the
    // job's counter (null when nothing was started).
    static JobCounter** StartFlush(EventService* service, JobCounter** out, JobCounter** prerequisite);
    // Flush jobs that ran to their end since the process started.
    static uint64_t FlushesCompleted();

    // ---- the build's start state ----
    // Already started: {0xcf10000, null}; otherwise clears the counter, sets bit 0, stores -1.
    static PhaseResult* InitState(EventServiceState* state, PhaseResult* out);

    static EventService* Get();
    // Back to the start of the program: nothing set up, service 14 unregistered, every map
    // and block given back.
    static void ResetForTests();
};

// Phase 3's step: the engine's event-instance update, unless the developer hold switch holds it.
void EventServiceFrameStep();
// The developer switch that holds the phase-3 instance update.
extern uint8_t EventInstanceUpdateHold;

EventServiceGlobals* GetEventServiceGlobals();
EventServiceShared* GetEventServiceShared();
EventServiceState* GetEventServiceState();

namespace FamilyB {
void RequestHandlerA(void* context);
// Processes a request of service 11 (fetched first); counts the requests seen.
void RequestHandlerB(void* context);
int32_t RequestsSeen();
}  // namespace FamilyB

struct Service13 {
    static constexpr int32_t kMaxCapacity = 32;

    int32_t capacity;
    uint8_t table[128];

    static Service13* Construct(void* block);
    // Fails with code 1 when the engine's flag is clear; otherwise keeps min(capacity, 32).
    static PhaseResult* Init(Service13* service, PhaseResult* out, int32_t capacity, bool engineFlag);
};
