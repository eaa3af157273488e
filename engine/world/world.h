#pragma once

// The engine's world: spawn requests and SpawnEntity, destruction and removal requests,
// the distinguished (player) character and the system entity, lookups by name and script
// id, team relations, named records, body-part lists and skeletons, and the relocation
// driver that moves an entity's memory.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/memory/memory.h"
#include "engine/memory/zeroed_object.h"
#include "engine/world/entity.h"
#include "engine/world/messages.h"
#include "engine/world/placement_table.h"
#include "engine/world/transform.h"
#include "engine/world/world_groups.h"

// ---- spawn requests ----

// Values handed to a spawn-time initialise, read by 64-bit key with a call-site default.
struct SpawnParameterSet {
    static constexpr int32_t kCapacity = 32;
    struct Entry {
        uint64_t key;
        TypedValue value;
    };
    Entry entries[kCapacity];
    int32_t count = 0;
    const void* ownerRecord = nullptr;   // the request's owner (its definition word first)
    const void* sourceRecord = nullptr;  // the request's source, when it has one

    // ---- the spawn description beyond its keyed values ----
    // The identity the spawner chose; a script id of 0 leaves the choice to the identity
    // queries below.
    uint64_t name = 0;
    uint64_t secondName = 0;
    uint64_t scriptId = 0;
    Transform* spawnTransform = nullptr;  // position, then rotation; may be null
    // The session's placement record (its flag byte has kPlacedBySession when the session
    // placed the entity) and the session slot; the record may be null.
    using PlacementRecord = ::PlacementRecord;
    const PlacementRecord* placement = nullptr;
    int32_t sessionSlot = 0;
    uint64_t behaviourRoot = 0;      // what the behaviour-root query answers; 0 for none
    uint8_t animationComponent = 0;  // 1: the engine gives the entity an animation component
    // The world-entity flag bytes the placement gives the entity: its auxFlags byte, and 1 in
    // actionBlocked when the entity starts held so that it takes no action of its own.
    uint8_t auxFlags = 0;
    uint8_t actionBlocked = 0;
    // The request's creation record (SpawnParams::creationRecord), which SpawnEntity hands on.
    const void* creationRecord = nullptr;
    // The request's duration in seconds (SpawnParams::duration), handed on the same way.
    float duration = 0.0f;

    static uint64_t GetU64(const SpawnParameterSet* set, uint64_t key, uint64_t fallback);
    static float GetFloat(const SpawnParameterSet* set, uint64_t key, float fallback);
    static int32_t GetInt(const SpawnParameterSet* set, uint64_t key, int32_t fallback);
    static bool GetBool(const SpawnParameterSet* set, uint64_t key, bool fallback);
    // Stores or replaces the value under key; false when the set is full.
    static bool Set(SpawnParameterSet* set, uint64_t key, const TypedValue& value);
    // The stored value under key, or null.
    static const TypedValue* Find(const SpawnParameterSet* set, uint64_t key);
    // The three identity queries: the description holds no identity of its own beyond what
    // the spawner chose, so each answers the entity's current value.
    static uint64_t QueryName(const SpawnParameterSet* set, uint64_t current);
    static uint64_t QuerySecondName(const SpawnParameterSet* set, uint64_t current);
    static uint64_t QueryScriptId(const SpawnParameterSet* set, uint64_t current);
    static uint64_t QueryBehaviourRoot(const SpawnParameterSet* set) {
        return set != nullptr ? set->behaviourRoot : 0;
    }
};

// A spawn request built on the stack and handed to SpawnEntity.
struct SpawnParams {
    uint64_t typeHash = 0;
    void* world = nullptr;
    Transform transform;
    uint64_t definitionId = 0;
    uint32_t spawnVariant = 0;
    uint32_t spawnGroup = 0;
    const void* creationRecord = nullptr;
    uint8_t initialised = 0;
    SpawnParameterSet parameters;
    int32_t ownerGroup = -1;  // the group of service 19 the new entity joins; -1 for none
    uint32_t flags = 0;
    // Seconds the spawned object is meant to last, as its spawner gives it; the object reads it.
    float duration = 0.0f;

    // A request whose entity is owned by one of service 19's groups.
    static void ConstructWithOwner(SpawnParams* params, uint64_t typeHash, WorldGroup owner);

    static void ConstructAt(SpawnParams* params, uint64_t typeHash, void* world, const Transform& transform);
    static void Construct(SpawnParams* params, uint64_t typeHash, uint32_t spawnGroup,
                          const Transform* transform, const void* creationRecord);
    // Prepares the request; SpawnEntity refuses one that was never initialised.
    static void Init(SpawnParams* params, int32_t zero = 0);
    // A prepared request for the type with the owner data (may be null) and spawn value.
    static void InitForType(SpawnParams* params, uint64_t typeHash, const void* ownerData,
                            uint32_t spawnValue);
};

// Makes the entity of the request's type at once and activates it: the new entity, or null
// for an unknown or abstract type, a type that is not a world entity, a failed allocation,
// or a failed spawn-time initialise or activation (the half-made entity is destroyed).
WorldEntity* SpawnEntity(SpawnParams* params, void* unused = nullptr);

// The result code of the last spawn-time initialise SpawnEntity ran (0 when none failed).
int32_t GetLastSpawnCode();
// The error text the last failed spawn attached to its entity, or "" when it attached none.
const char* GetLastSpawnErrorText();

namespace Entity {
// The engine's spawn-error call: the text (kept as given, cut to 255 characters) that says why
// the entity's spawn was refused; the latest one stands.
void SetSpawnError(WorldEntity* entity, const char* text);
}  // namespace Entity

// Hooks the game registers: called after a successful spawn and before an entity leaves.
using EntityHook = void (*)(void* context, WorldEntity* entity);
void SetSpawnHook(EntityHook hook, void* context);
void SetRemovalHook(EntityHook hook, void* context);

// The factory rule every class follows: build in place when given memory (no fill), else
// allocate 32-byte aligned memory and build there with every member the constructors leave
// alone zero; null when allocation fails.
template <typename T>
void* FactoryCreate(void* place) {
    if (place != nullptr) return new (place) T;
    void* block = MemAllocAligned(sizeof(T), 32);
    if (block == nullptr) return nullptr;
    NoteEntityBlock(block, sizeof(T));
    return ConstructZeroed<T>(block);
}

namespace Entity {

// Takes the entity out of the world: every handle to it goes stale at once, and a second
// Destroy of it does nothing. Then its removal operation, the removal hook and its destructor
// (and the memory, when the engine allocated it) follow, at once or, while deletions are
// held, at DeleteHeld. Null does nothing.
void Destroy(WorldEntity* entity);
// Until DeleteHeld, destroyed entities stay in memory: a job that resolved one before it was
// destroyed may still be using it. The frame holds deletions while its jobs run.
void HoldDeletions();
// The safe point, where no job holds a resolved entity: ends the hold and finishes every
// destroy held since it began, in the order they came; returns how many.
int32_t DeleteHeld();
// The entity leaves the world at the engine's next opportunity (FlushRemovalRequests).
void RequestRemoval(WorldEntity* entity);
// Destroys every entity whose removal was requested and that still exists; returns the count.
int32_t FlushRemovalRequests();
size_t PendingRemovalCount();
// The world's end: destroys every entity still in it, those the run spawned beside its
// start-up data among them, before the memory they live in goes; returns how many.
int32_t DestroyRemaining();

}  // namespace Entity

// ---- distinguished entities and lookups ----

WorldEntity* GetPlayerCharacter();
// The player character's handle; empty without one.
EntityHandle GetPlayerCharacterHandle();
void SetPlayerCharacter(WorldEntity* entity);
// The engine's system entity, the sender of messages that have no other.
WorldEntity* GetSystemEntity();
void SetSystemEntity(WorldEntity* entity);
// The sender of messages and the source of overrides that name no other: the system entity.
WorldEntity* GetDefaultSenderEntity();

namespace World {

WorldEntity* FindEntityByName(uint64_t nameHash);
WorldEntity* FindEntityById(uint64_t scriptId);
// The live entity whose engine key is `key`; null for 0 or when none has it.
WorldEntity* FindEntityByKey(uint64_t key);

}  // namespace World

// A static record's link into the name registry's chain, made by the static initialiser that
// registers the record (script natives are filed this way) and never freed.
struct NameRegistryNode {
    uint64_t hash;
    const void* record;
    NameRegistryNode* next;
};

// A list of keys a name registry group holds: a count and the keys, sorted ascending.
struct NameKeyList {
    int32_t count;
    const uint64_t* keys;
};

// Records registered under 64-bit keys (definitions and the like), on their own or within a
// named group, and the chain of static records added by name hash from static initialisers.
namespace NameRegistry {

void* Get(uint64_t key);
void Register(uint64_t key, void* record);
void Unregister(uint64_t key);
// A record under (group, key); a null record removes the entry.
void RegisterInGroup(uint64_t group, uint64_t key, void* record);
void* GetGroup(uint64_t group, uint64_t key, int32_t zero);
// The key list registered as `key` in `group`, or null.
const NameKeyList* FindKeyList(uint64_t key, uint64_t group);
// Clears the keyed and grouped records; the chain of static records stays, as its nodes do.
void Reset();

// Links `node` into the chain under `hash` for `record`. Only static initialisers add: the
// chain is sealed by the first lookup, and a later add is a failed check.
void Add(NameRegistryNode* node, const void* record, uint64_t hash);
// The record added first under `hash`, or null. A later record under the same hash is never
// found: the start-up check reports it.
const void* FindAdded(uint64_t hash);
// The first node of the chain (most recently added first), for walks over every record.
const NameRegistryNode* First();
size_t NodeCount();
// Reports every hash that more than one node of the chain starting at `first` carries, one
// non-fatal report per extra node; returns the number of extra nodes.
int32_t ReportDuplicateHashes(const NameRegistryNode* first);

}  // namespace NameRegistry

// ---- team relations ----

// Per pair of team bytes: whether the first regards the second as hostile, and whether
// they are allied.
struct TeamRelationTable {
    uint64_t hostile[256][4];
    uint64_t allied[256][4];
};

namespace TeamRelations {

TeamRelationTable* GetTable();
// Hostility of team a towards team b.
bool Test(const TeamRelationTable* table, uint8_t a, uint8_t b);
bool Test(uint8_t a, uint8_t b);
bool AreAllied(const TeamRelationTable* table, uint8_t a, uint8_t b);
bool AreAllied(uint8_t a, uint8_t b);
void SetHostile(TeamRelationTable* table, uint8_t a, uint8_t b, bool hostile);
// Alliance is mutual: sets both directions.
void SetAllied(TeamRelationTable* table, uint8_t a, uint8_t b, bool allied);
void Reset(TeamRelationTable* table);

}  // namespace TeamRelations

// ---- body parts and skeletons ----

struct PhysicsBody;

struct BodyPart {
    uint64_t name;
    Transform transform;
    Vec4 velocity;
    uint64_t data = 0;               // the part's data word, handed to hit reactions
    uint64_t reactionName = 0;       // the reaction a hit on the part plays; 0 for none
    PhysicsBody* physics = nullptr;  // the body that simulates the part; null for none

    // The simulated motion of a part is kept by its body (engine/spatial/body_part_motion.h);
    // a part without a body answers zero motion and takes no change.
    static void GetMotion(const BodyPart* part, Vec4* linear, Vec4* angular);
    static const Transform* GetPose(const BodyPart* part);
    static void GetTargetPose(const BodyPart* part, Transform* out);
    static void SetTargetPose(BodyPart* part, const Transform& pose);
    static void SetVelocities(BodyPart* part, const Vec4& linear, const Vec4& angular);
    static void AddImpulseAt(BodyPart* part, const Vec4& point, const Vec4& impulse, int32_t zero);
    static bool IsSimulated(const BodyPart* part);
    static bool CheckMotion(const BodyPart* part);
};

struct HingeJoint;
struct MainBodyRecord;

struct BodyPartList {
    int32_t count;
    BodyPart* parts;
    // The joints between parts and the record of the entity's main body; none by default.
    int32_t jointCount = 0;
    HingeJoint* joints = nullptr;
    MainBodyRecord* mainBody = nullptr;

    // The index of the part with that name, or -1.
    static int32_t FindByName(const BodyPartList* list, uint64_t name, int32_t zero = 0);
    // Puts the part's simulation back to rest at its pose; nothing for a bad index.
    static void ResetPart(BodyPartList* list, int32_t index);
};

struct Skeleton {
    int32_t boneCount;
    const uint64_t* boneNames;
    const Transform* boneTransforms;  // world transforms of the bones
    int32_t state = 0;                // the skeleton's state; 3 and above: it cannot act
    // The end joint of each limb chain its set-up gives (chain i ends at limbEnds[i]).
    const int8_t* limbEnds = nullptr;
    int32_t limbCount = 0;
    // The root and middle joint of each chain; null when the set-up gives only the ends.
    const int8_t* limbRoots = nullptr;
    const int8_t* limbMiddles = nullptr;

    static int32_t FindBone(const Skeleton* skeleton, uint64_t name);
    // Copies the bone's transform into out; false (out untouched) for a bad index.
    static bool GetBoneTransform(const Skeleton* skeleton, int32_t bone, Transform* out);
};

// ---- relocation ----

// Copies the entity's block of `size` bytes to `destination` and has the copy fix itself
// up (Relocate with delta, old begin and old end). Returns the entity at its new place; the
// old block is then raw memory that the caller releases without destroying.
WorldEntity* RelocateEntity(WorldEntity* entity, size_t size, void* destination);

// Clears the world's process-wide state (player, system entity, removal queue, hooks,
// relation table, name registry, spawn-owner groups) so a test starts clean.
void ResetWorldState();
