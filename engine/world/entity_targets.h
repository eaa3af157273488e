#pragma once

// What the engine answers about an entity beyond its record: the object it targets, whether
// it is in view, and the per-entity update scope that entity operations run inside. The
// engine objects a target names are found again through 4-byte object ids.

#include <cstdint>
#include <source_location>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// An engine object that can be targeted; kind 1 is an object in the world.
struct EngineObject {
    static constexpr uint8_t kWorldKind = 1;

    uint8_t kind;
    uint32_t id;  // 0 until registered
    Vec4 position;
    // As a destination: a closed object admits only the one character it names; characters
    // walk to its position moved by the anchor offset.
    uint8_t requiresAdmission;
    const WorldEntity* admitted;
    Vec4 anchorOffset;
    // 1 while the object is busy (an action on it runs in mode 1).
    int32_t stateWord = 0;
    // Set once what a character came to the object for is done: arriving there starts nothing.
    uint8_t done = 0;
    // How many characters may use the object at once, and its use flags (bit 4: shared use,
    // where a mover is not handed the object itself).
    uint8_t userSlots = 1;
    uint32_t useFlags = 0;
    // A pair object (kind 2) names the two characters it joins, by script id.
    uint64_t characterIds[2] = {};
    // As a part of an entity (a door leaf, a handle): the entity it belongs to, and the part
    // it hangs from, null for a part of the entity itself.
    EntityHandle owner{};
    EngineObject* parent = nullptr;
    // The object's level, which decides which use record lets a character use its points.
    uint8_t level = 0;
    // Which way the object faces (its forward axis is +z turned by it).
    Quat rotation{};
    // What a use of the object reads: its named configuration values (null: it has no
    // configuration) and how long one use lasts, in seconds.
    const struct ObjectConfiguration* configuration = nullptr;
    float useSeconds = 0.0f;
    // As a direct target (kind 0): how many aim points it offers, and its flag word (bit 4:
    // it offers a second aim point).
    int32_t aimCount = 0;
    uint32_t flagWord = 0;
    // How widely an action on the object spreads around it (0: not at all).
    float spread = 0.0f;
    // Set by the link object's constructor: kind 1 alone does not say that an object carries
    // a link's entry and exit locations.
    uint8_t builtAsLink = 0;

    static constexpr uint8_t kPairKind = 2;
    // A use object (kind 4, a `UseObject`): used at a placement of its own, found by its key;
    // a paired object is kind 6.
    static constexpr uint8_t kUseKind = 4;
    static constexpr uint8_t kPairedKind = 6;
    // An object is valid once the world registered it.
    static bool IsValid(const EngineObject* object) { return object->id != 0; }

    static bool Admits(const EngineObject* object, const WorldEntity* character) {
        return object->requiresAdmission == 0 || object->admitted == character;
    }

    // Its distance operation: the straight distance from the object to `query`.
    static float DistanceTo(const EngineObject* object, const Vec4& query, int32_t zero);
};

// A usable object's named 64-bit values.
struct ObjectConfiguration {
    static constexpr int32_t kCapacity = 4;
    uint64_t keys[kCapacity] = {};
    uint64_t values[kCapacity] = {};
    int32_t count = 0;
    // The value under the key, or `fallback` when the configuration has none.
    static uint64_t Get(const ObjectConfiguration* configuration, uint64_t key, uint64_t fallback);
};

// The engine's registry of the objects characters used: a character that used an object
// through an interaction point tells it here, and later searches may read it.
namespace UsedObjects {
void Note(uint32_t objectId);
// How many times the object was noted.
int32_t TimesUsed(uint32_t objectId);
void Reset();
}  // namespace UsedObjects

namespace ObjectId {
constexpr uint32_t kNone = UINT32_MAX;
// Gives the object a fresh id (kept while registered) and returns it.
uint32_t Make(EngineObject* object);
// The registered object with that id, or null.
EngineObject* Resolve(uint32_t id);
// Whether a registered object lives at that address; the pointer itself is never read, so a
// pointer from outside may be checked before use.
bool IsLive(const EngineObject* object);
// The engine's spatial query over registered objects: up to `capacity` of those within
// `radius` of `centre` (any kind, in no set order) written to `out`; answers how many.
int32_t QueryNear(const Vec4& centre, float radius, EngineObject** out, int32_t capacity);
// The registered object that is the entity's own (its owner, hanging from no other part), or
// null.
EngineObject* FindOwnedBy(const EntityHandle& owner);
void Forget(EngineObject* object);
void Reset();
}  // namespace ObjectId

namespace Entity {
// The engine object the entity targets, or null.
EngineObject* GetTargetObject(const WorldEntity* entity);
void SetTargetObject(const WorldEntity* entity, EngineObject* object);
// The engine's visibility test; an entity never told otherwise is not in view.
bool IsInView(const WorldEntity* entity);
void SetInView(const WorldEntity* entity, bool inView);
// The engine's notice to an entity linked to a used object that its user stepped away, and
// how many the entity was given.
void NotifyUseEnded(const WorldEntity* entity);
int32_t UseEndNotices(const WorldEntity* entity);
// Forgets all of these for the entity.
void ForgetTargets(const WorldEntity* entity);
}  // namespace Entity

// Brackets entity operations that change an entity; scopes nest per thread.
namespace EntityUpdateScope {
void Begin(WorldEntity* entity, std::source_location loc = std::source_location::current());
void End(WorldEntity* entity, std::source_location loc = std::source_location::current());
// The number of scopes open on this thread.
int32_t Depth();
}  // namespace EntityUpdateScope
