#pragma once

// World entities at the engine level: the WorldEntity root, the handle slots that handles
// point through, EntityHandle, and the class registry with its TypeRecord membership bits.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/name_hash.h"
#include "engine/world/sight_state.h"

#include "engine/world/location_ref.h"
#include "engine/world/transform.h"
#include "engine/world/vitals_component.h"

class WorldEntity;
struct PartsComponent;
class LogicComponent;
class ComponentTable;
struct EngineObject;
class ModifierBase;
class EntityStatus;
struct OwnerResourceRecord;
struct NamedMessage;
struct SpawnParameterSet;
struct BodyPartList;
struct TextTarget;
struct SteeringObject;
struct EntityKeyedValues;
struct SharedRequest;
struct AttachRecord;
struct AttachedObjectList;

// One per entity, owned by the engine and never freed while the program runs, so a
// stale handle can always read it. The game reads only `entity`, which handles read
// without a lock: an entity is published there only once its id is set.
struct HandleSlot {
    std::atomic<WorldEntity*> entity;
    uint32_t generation;  // bumped each time the slot is handed to a new entity
    uint32_t nextFree;    // engine bookkeeping
    // The size of the memory block the entity lives in, from its start; 0 when the entity was
    // built in memory the engine did not allocate.
    uint64_t blockSize;

    // A slot for `entity` (never null while memory lasts).
    static HandleSlot* Acquire(WorldEntity* entity);
    // Empties the slot: every handle through it goes stale.
    static void Release(HandleSlot* slot);
    // Empties the slot only while it holds `entity`; false when it held something else (the
    // entity was taken out already), so of two callers only one succeeds.
    static bool ReleaseFrom(HandleSlot* slot, const WorldEntity* entity);
};

// {slot, id}: resolves to the slot's entity while that entity still has the id.
struct EntityHandle {
    HandleSlot* slot = nullptr;
    int32_t id = 0;

    // The entity when the slot is set, the id is not 0, the slot holds an entity and that
    // entity's id equals ours; null otherwise.
    WorldEntity* Resolve() const;
    bool IsValid() const { return Resolve() != nullptr; }
    // As Resolve, without touching the entity.
    bool IsLive() const { return Resolve() != nullptr; }
    // As Resolve, and on success marks the entity touched for this frame.
    WorldEntity* ResolveAndTouch() const;
    void Clear() {
        slot = nullptr;
        id = 0;
    }
    bool IsSet() const { return slot != nullptr; }

    // out = {entity's slot, entity's id}, or the empty handle for a null entity.
    static EntityHandle* FromEntity(EntityHandle* out, const WorldEntity* entity);
    static EntityHandle FromEntity(const WorldEntity* entity);
    // *destination := *source (the 16 bytes); returns destination.
    static EntityHandle* Copy(const EntityHandle* source, EntityHandle* destination) {
        *destination = *source;
        return destination;
    }
    // out := the live entity's script-visible id; out is left as it was for a stale handle.
    static uint64_t* GetEntityId(const EntityHandle& handle, uint64_t* out);
};
static_assert(sizeof(EntityHandle) == 16);

inline bool operator==(const EntityHandle& a, const EntityHandle& b) {
    return a.slot == b.slot && a.id == b.id;
}
inline bool operator!=(const EntityHandle& a, const EntityHandle& b) {
    return !(a == b);
}

// ---- class registry ----

// Enough bits for every registered class; bit 0 is never handed out, so a descriptor that
// was never registered (bit index 0) matches no object.
constexpr uint32_t kTypeBitWords = 32;
constexpr uint32_t kMaxTypeBits = kTypeBitWords * 64;

// One per class: the class's bit index and the bits of the class and of all its bases.
struct TypeRecord {
    uint32_t bitIndex;
    uint32_t reserved;
    uint64_t membership[kTypeBitWords];

    bool HasBit(uint32_t bit) const {
        return bit < kMaxTypeBits && (Word(this, bit / 64) >> (bit % 64) & 1u) != 0;
    }
    // The registry may store a word while objects are tested against it.
    static uint64_t Word(const TypeRecord* record, uint32_t index) {
        return __atomic_load_n(&record->membership[index], __ATOMIC_RELAXED);
    }
};

// (ignored argument, place) -> object: builds in place when given memory, else allocates
// zero-filled 32-byte aligned memory, or returns null.
// An entity class's factory returns its object's WorldEntity root, which is the first base.
using ClassFactory = void* (*)(void* argument, void* place);

// The static record a class hands to TypeRegistry::Register; constant-initialised so a
// static initialiser of any translation unit may register it.
struct ClassDescriptor {
    TypeRecord record;
    uint64_t typeHash;
    uint64_t parentHash;
    ClassFactory factory;
    const void* constRecord;
    uint32_t registrationWord;
    bool registered;
    ClassDescriptor* parent;  // resolved when the registry is built
    ClassDescriptor* next;    // registry chain

    // Unregisters; run at exit after the registration.
    void Destroy();
};

namespace TypeRegistry {

// Registers a class under its type hash with its parent's hash (0 for a root). Run from
// static initialisers; a duplicate type hash is a failed check.
void Register(ClassDescriptor* descriptor, const void* constRecord, uint64_t typeHash, ClassFactory factory,
              uint32_t registrationWord, uint64_t parentHash);
void Unregister(ClassDescriptor* descriptor);
ClassDescriptor* Find(uint64_t typeHash);
// The descriptor's TypeRecord with its membership built (parents resolved).
const TypeRecord* RecordOf(ClassDescriptor* descriptor);
// Runs the factory of the registered type: null for an unknown type or a failed factory.
void* Create(uint64_t typeHash, void* argument = nullptr, void* place = nullptr);
// The same into `place` of `capacity` bytes: null too for a class whose registered size
// exceeds the capacity, so nothing is built past the storage.
void* Create(uint64_t typeHash, void* argument, void* place, size_t capacity);
// Resolves parents and fills every membership bitset; repeated calls do nothing unless a
// class was registered since.
void Build();
size_t Count();
// Visits every registered descriptor in registration order.
void ForEach(void (*visit)(ClassDescriptor* descriptor, void* context), void* context);

}  // namespace TypeRegistry

// True when `record` carries the class bit of `target` (the target's bit index is read on
// every call).
inline bool IsOfClass(const TypeRecord* record, const ClassDescriptor* target) {
    return record != nullptr && target != nullptr && target->record.bitIndex != 0 &&
           record->HasBit(target->record.bitIndex);
}

// ---- the entity root ----

// The parameter under which a spawn request carries the code it was refused with.
constexpr uint64_t kSpawnRefusedKey = HashName64(std::string_view("SpawnRefused"));

// The result of a spawn-time initialise: code 0 on success, 1 or more a failure.
struct SpawnResult {
    int32_t code = 0;
    void* detail = nullptr;
};

// An entity's clock: the current game time, 32.32 fixed-point seconds, at its second word,
// the time the last frame advanced it by, and the rate it runs at (0 while it stands still).
struct EntityClock {
    uint64_t frame;
    int64_t now;
    int64_t elapsed;
    float rate = 1.0f;
    // The session the clock counts in; a new session (a load, a restart) gives a new id.
    uint64_t session = 0;
};
// The clock record new entities point to.
EntityClock* GetEntityClock();

// The part of an entity definition the engine and the game read.
struct EntityDefinition {
    uint64_t definitionId;
    uint64_t nameHash;
    // The keys of the definition set the entity belongs to (null when it lists none).
    const uint64_t* setKeys = nullptr;
    uint32_t setKeyCount = 0;
    // Which of its team's default names the entity's participant starts; -1 for none.
    int32_t nameIndex = -1;
};

// The attached state object: a separate object that holds a copy of an entity's state.
// Its operations table comes first and its TypeRecord second.
class AttachedState {
public:
    virtual ~AttachedState() = default;
    virtual bool IsValid() const { return true; }

    const TypeRecord* typeRecord = nullptr;
};

// The engine's second attached-state class: the entity's controller state, with where the
// entity stands on the navigation surface.
class AttachedStateB : public AttachedState {
public:
    // Bits of `stateFlags` while the controller holds the entity in place (carried, scripted).
    static constexpr uint64_t kHeldStateMask = 0x50;
    // Bit of `flags`: the entity's current location does not extend a trail's path.
    static constexpr uint8_t kDetachedLocation = 0x04;
    // Top bit of `markByte`: the controller marks the entity it holds.
    static constexpr uint8_t kMarked = 0x80;

    AttachedStateB();
    static const TypeRecord* StaticType();
    static ClassDescriptor* Descriptor();
    // Where the entity stands, and its place on the navigation surface (empty while it is
    // off the surface).
    Transform locationTransform;
    LocationRef location;
    uint64_t stateFlags = 0;
    uint8_t flags = 0;
    uint8_t markByte = 0;
};

// The engine's third attached-state class.
class AttachedStateC : public AttachedState {
public:
    AttachedStateC();
    static const TypeRecord* StaticType();
    static ClassDescriptor* Descriptor();
};

// The two words of flags a component reports to its table.
struct ComponentFlagWord {
    uint64_t low;
    uint64_t high;
};

// The logic component root through which the engine ticks an entity: operations table,
// the entity served, the creation argument.
class LogicComponent {
public:
    virtual ~LogicComponent() = default;
    // The class's frame work for the entity it serves.
    virtual void Tick() {}
    // What a component table asks of the components in its slots.
    virtual ComponentFlagWord GetFlagWord() const { return {}; }
    virtual bool IsActive() const { return false; }
    virtual void Refresh() {}
    // What the owner's component table runs: Start once, before the first frame work, then
    // the frame work and, later in the frame, the late step. Nothing by default.
    virtual void Start(WorldEntity* /*owner*/, int32_t /*b*/) {}
    virtual void FrameWork() {}
    virtual void LateFrameWork() {}
    // What a table's lookup by object asks: whether the component handles objects like this
    // one, and its accept operation, which takes its owner onto the object (blend in seconds,
    // the placement written to out when set). Neither by default.
    virtual bool HandlesObject(const EngineObject* /*object*/) const { return false; }
    virtual bool AcceptObject(EngineObject* /*object*/, float /*blend*/, Transform* /*out*/,
                              int32_t /*side*/) {
        return false;
    }
    // The engine's restart of a component, with its three words; the result is a code where 0
    // or below is success. The root keeps nothing to restart.
    virtual int32_t Restart(uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) { return 0; }
    // The name debug views give the component; a class without one is a plain "component".
    virtual const char* GetDebugName() const { return "component"; }
    // The engine's switch of a component: a disabled component is kept as it is; the owner
    // decides when to switch it back on.
    void Enable(bool on) { enabled = on ? 1 : 0; }
    static bool IsEnabled(const LogicComponent* component) {
        return component != nullptr && component->enabled != 0;
    }

    // Components live in the current heap (MemAlloc / MemFree with their size).
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    WorldEntity* entity = nullptr;
    void* argument = nullptr;
    uint8_t tableStarted = 0;  // the table ran Start
    uint8_t enabled = 1;
};

// The root of the objects through which an entity takes event requests; the game's event
// participant derives from it.
class EntityRequestHandler {
public:
    virtual ~EntityRequestHandler() = default;

    // The shared request (the activity) the entity takes part in, by record and id; read
    // through RequestHandler (engine/events/shared_request.h).
    SharedRequest* sharedRecord = nullptr;
    int32_t sharedId = 0;
};

// The type hash of the engine's entity root, the parent of every spawnable root class.
constexpr uint64_t kWorldEntityTypeHash = 0xfd026ee81c51358c;
// A second hash the entity root answers to: classes registered with it as parent derive
// from the root.
constexpr uint64_t kWorldEntityAliasHash = 0x3c7084b8059cda46;

// The type hash the engine's own classes register under: 64-bit FNV-1a of the class name,
// the one name hash of the whole program.
constexpr uint64_t HashTypeName(const char* text) {
    return HashName64(std::string_view(text));
}

// Bits of WorldEntity::poolFlags.
constexpr uint8_t kDistanceManagedFlag = 0x80;  // ordered by distance in the world update
constexpr uint8_t kDormantFlag = 0x40;          // skipped by default walks
// Bit of WorldEntity::flags: the entity reacts to directed events.
constexpr uint8_t kDirectedEventFlag = 0x10;

class WorldEntity {
public:
    // Takes a handle slot and a fresh id; the type record is the class's to set.
    WorldEntity();
    virtual ~WorldEntity();
    WorldEntity(const WorldEntity&) = delete;
    WorldEntity& operator=(const WorldEntity&) = delete;

    // Entities live in 32-byte aligned engine memory; placement stays available for
    // factories that are given their memory.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // The root class every spawnable entity class descends from.
    static ClassDescriptor* Descriptor();

    // Spawn-time initialise from a parameter set. The engine's own step takes the name and
    // script id the spawner chose (when it chose a script id), and fails with the code a
    // request carries under kSpawnRefusedKey (a request refused upstream).
    virtual void SpawnInit(SpawnResult* out, const SpawnParameterSet* params);
    // The engine activates an entity once its spawn-time initialise has succeeded; a code
    // above 0 undoes the spawn. A plain entity has nothing to activate.
    virtual void Activate(SpawnResult* out, const SpawnParameterSet* params);
    virtual void HandleMessage(NamedMessage* message);
    virtual void FrameUpdate() {}
    virtual void UpdateStep() {}
    virtual void Remove() {}
    // After the engine moved this object: pointers into [oldBegin, oldEnd) move by delta.
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
    virtual LogicComponent* CreateLogicComponent(void* /*argument*/) { return nullptr; }
    // A second component for a class that does two kinds of frame work; ticked after the first.
    virtual LogicComponent* CreateSecondLogicComponent(void* /*argument*/) { return nullptr; }
    virtual void* StaticLookup(void* /*argument*/) { return nullptr; }

    // The entity interface the world and the tracker ask every entity.
    virtual Vec4* GetMotion(Vec4* out) const;
    virtual bool IsOutOfAction() const { return false; }
    // Exposure to the entity's own state: whether it has one, whether it acts now and its
    // level; and the factor an exposure amount is weighed by.
    virtual bool HasSelfExposure() const { return false; }
    virtual bool IsSelfExposureActive() const { return false; }
    virtual float GetSelfExposureLevel() const { return 0.0f; }
    virtual float GetExposureFactor(float /*amount*/ = 0.0f) const { return 1.0f; }
    // The value the entity's bone effect entries are filtered by.
    virtual uint32_t GetEffectFilterValue(int32_t /*zero*/) const { return 0; }
    virtual const int64_t* GetActivityStamp(int64_t* out) const;
    virtual bool IsReadyForGroup() const { return false; }
    virtual void* GetCurrentTarget() const { return nullptr; }
    virtual bool AllowsTrackerEngage() const { return false; }
    virtual void JoinWorld(void* /*world*/, int32_t /*zero*/) {}
    virtual void ResetAttachment(int32_t /*value*/) {}
    virtual void ApplyPlacementRecord(int32_t /*defaultValue*/, const void* /*placementRecord*/) {}
    virtual void* GetAnchor() const { return nullptr; }
    virtual void* GetHeldItem() const { return nullptr; }
    // out := the entity's navigation agent reference; its low 16 bits are all set (-1) for
    // an entity without an agent, as they are here.
    virtual int32_t* GetNavAgentId(int32_t* out) const {
        *out = -1;
        return out;
    }
    // out := where the entity stands on the navigation surface: here the location under its
    // position (the empty location off the surface).
    virtual LocationRef* GetProbeLocation(LocationRef* out) const;
    // Replaces this entity's references to `from` by `to`.
    virtual void ReplaceHandle(const EntityHandle& /*from*/, const EntityHandle& /*to*/) {}
    // The engine's own per-entity step.
    virtual void RunEngineStep() {}
    // The engine's step of the objects the entity owns, run from its owner's update; the root
    // counts it in ownedObjectSteps.
    virtual void UpdateOwnedObjects(int32_t a, int32_t b, int32_t c);
    // Attaches a copy of the record under its item key: a record already under that key is
    // replaced. The entity's own copy, or null when the entity has no room left.
    AttachRecord* AttachObject(const AttachRecord& record);
    // Told of every world-wide named event the world controller receives.
    virtual void OnWorldEvent() {}
    // Run by phase 7's focus job on the entity the global focus handle names.
    virtual void OnFocus() {}
    // True when the entity may not act or take part now.
    virtual bool IsInactive() const { return IsOutOfAction(); }
    // The entity's actor interface (Entity::AsActor): the entity itself for actors, else null.
    virtual WorldEntity* GetActor();
    // What the tracker's move steps ask an entity: its steering object (null: none), whether
    // it always approaches the same way, the entity it is part of (itself unless it is part of
    // another), the offset its aim leans by, and its own place on the navigation surface.
    virtual SteeringObject* GetSteeringObject() const { return steeringObject; }
    virtual bool UsesFixedApproach() const { return false; }
    virtual WorldEntity* GetRootEntity() { return this; }
    // The offset for an asker whose body reaches `extent` (each lane; zero: no body to fit).
    virtual Vec4* GetOffsetVector(Vec4* out, const Vec4& extent) const {
        (void)extent;
        *out = Vec4{};
        return out;
    }
    virtual LocationRef* GetNavLocation(LocationRef* out) const { return GetProbeLocation(out); }
    // The entity's keyed values (Entity::GetKeyedValues), or null while it has none.
    virtual EntityKeyedValues* GetKeyedValues() const { return keyedValues; }
    // The object whose activity stands for an actor's awareness, or null.
    virtual WorldEntity* GetAwarenessObject() const { return nullptr; }
    // The engine's status object of the entity, or null when it keeps none.
    virtual EntityStatus* GetStatusObject() const { return nullptr; }
    // The entity's event participant, or null.
    virtual EntityRequestHandler* GetFamilyBEntity() { return nullptr; }
    // The engine's resource record of the entity, which a participant takes its definition
    // and idle request from; null for none.
    virtual const OwnerResourceRecord* GetResourceRecord() const { return nullptr; }
    // The name trace and error lines give the entity: its name hash as text unless a class
    // knows better. The text stays until the calling thread's next call.
    virtual const char* GetDebugName() const;
    // The developer's two debug views of the entity, written into a text target: the first its
    // name and position, the second its team and flag bytes.
    virtual void DrawDebugText(TextTarget* target);
    virtual void DrawDebugDetail(TextTarget* target);
    // The entity's attached state when it is a valid AttachedStateC; null otherwise and for null.
    static AttachedState* GetAttachedStateC(const WorldEntity* entity);
    // The entity is marked: its attached state is a valid controller state (AttachedStateB)
    // whose mark byte has its top bit set. False for null.
    static bool IsMarked(const WorldEntity* entity);

    // Up to min(capacity, maximum) other live entities within the engine's nearby radius of
    // the entity, in the world's entity order; returns how many were written. Every kind
    // gathers world entities alike in this engine.
    static uint32_t GatherNearbyEntities(const WorldEntity* entity, int32_t kind, WorldEntity** out,
                                         uint32_t capacity, uint32_t maximum);

    // The entity's mode flag; the engine sets it for entities of its own modes, none here.
    static bool HasModeFlag(const WorldEntity* entity) { return entity->modeFlag != 0; }
    bool IsDistanceManaged() const { return (poolFlags & kDistanceManagedFlag) != 0; }
    bool IsDormant() const { return (poolFlags & kDormantFlag) != 0; }
    EntityHandle GetHandle() const { return EntityHandle::FromEntity(this); }
    // The id the entity's events name it by: its engine key, else its own id; 0 for null.
    static uint64_t GetEventId(const WorldEntity* entity) {
        if (entity == nullptr) return 0;
        return entity->engineKey != 0 ? entity->engineKey : static_cast<uint32_t>(entity->id);
    }

    const TypeRecord* typeRecord = nullptr;
    AttachedState* attachedState = nullptr;
    HandleSlot* handleSlot = nullptr;
    int32_t id = 0;
    std::atomic<uint8_t> touched = 0;  // set by handle resolutions on any worker
    uint8_t poolFlags = 0;             // kDistanceManagedFlag, kDormantFlag
    uint8_t flags = 0;                 // first flag byte
    uint8_t flags2 = 0;                // second flag byte
    uint8_t flags3 = 0;                // third flag byte
    uint8_t modeFlag = 0;
    uint8_t team = 0;
    uint64_t nameHash = 0;
    uint64_t scriptId = 0;  // the script-visible second id
    uint64_t definitionName = 0;
    const EntityClock* clock = nullptr;
    Transform transform;
    const EntityDefinition* definition = nullptr;
    uint32_t updateGroup = 0;
    uint64_t stateFlags = 0;
    void* owner = nullptr;
    BodyPartList* physicsParts = nullptr;
    void* linkRecord = nullptr;
    void* mainComponent = nullptr;
    void* effectComponent = nullptr;
    LogicComponent* logicComponent = nullptr;
    LogicComponent* secondLogicComponent = nullptr;
    ComponentTable* componentTable = nullptr;  // owned; released with the entity
    ModifierBase* modifier = nullptr;          // made at spawn by the application; owned
    uint8_t engineOwned = 0;                   // 1 when SpawnEntity's factory allocated the memory
    uint64_t engineKey = 0;                    // the engine's own identifier of the entity
    // What the engine reports of the entity this frame: its state (kEngineStateHeld keeps it
    // out of the post-world and physics work) and its update level (kUpdateLevelMinimal runs
    // only the always-run part of a character's update).
    static constexpr uint8_t kEngineStateHeld = 3;
    static constexpr uint8_t kUpdateLevelMinimal = 3;
    uint8_t engineState = 0;
    uint8_t updateLevel = 0;

    // The point the entity's animation faces toward, as its controllers set it.
    static constexpr uint8_t kFocusSet = 0x01;
    static constexpr uint8_t kFocusCleared = 0x02;
    static void SetFocusPoint(WorldEntity* entity, const Vec4& point);
    static void ClearFocusPoint(WorldEntity* entity);
    Vec4 focusPoint{};
    uint8_t focusFlags = 0;
    SightState sight;
    SteeringObject* steeringObject = nullptr;  // not owned
    EntityKeyedValues* keyedValues = nullptr;  // not owned
    VitalsComponent vitals;
    PartsComponent* partsComponent = nullptr;  // not owned; the model parts a hit can take off
    // How an acting entity moves, as the engine's actor layer answers it (ActorEntity::GetGait
    // and its neighbours read it).
    struct ActorPace {
        int32_t gait = 0;
        uint8_t stateA = 0;
        uint8_t wanderVeto = 0;
        float agentHeight = 1.8f;
    } pace;
    AttachedObjectList* attachedObjects = nullptr;  // owned; made by the first AttachObject
    uint32_t ownedObjectSteps = 0;
    // Bit 2 (kPoseLimbsPending): the limbs still wait for this frame's targets; cleared when
    // the pose step hands them to the solver.
    static constexpr uint8_t kPoseLimbsPending = 0x04;
    uint8_t poseFlags = 0;
};

// The calling thread's next entity built at `block` lives in `size` bytes from there (its
// handle slot's block size); allocations for entities call it.
void NoteEntityBlock(const void* block, uint64_t size);

// Visits every live entity (one whose slot holds it); visit returns false to stop.
void ForEachEntity(bool (*visit)(WorldEntity* entity, void* context), void* context);
// Writes to out, in slot order, the live entities that `accept` takes, at most `capacity`;
// returns how many. Allocates nothing: accept runs while the slot table is locked, so it must
// only read the entity.
uint32_t CollectEntities(bool (*accept)(const WorldEntity* entity, const void* context), const void* context,
                         WorldEntity** out, uint32_t capacity);

// A fresh entity id: never 0, never negative.
int32_t NextEntityId();

namespace EntityTicker {
// The engine's base step of a component's frame: the served entity's engine step.
void Step(LogicComponent* component);
// Ticks the logic component of every live entity that has one; returns how many ran.
int32_t TickAll();
}  // namespace EntityTicker

namespace Entity {
// The component's base activation step.
void Sync(LogicComponent* component);
}  // namespace Entity

// The engine's answer to a class's static-record lookup: the record itself.
void* EntityStaticLookup(void* argument, const void* staticRecord);
