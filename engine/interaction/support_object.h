#pragma once

// A support object the engine spawns for an entity and the movement attaches a link
// component to: alive until released, with the point-list record the route follows. The
// object builds the component from the type registry in storage of its own and destroys it
// with itself; a component that is a locomotion link is what the entity's locomotion asks
// each step. The
// engine keeps the objects in one pool, so a pool handle to a released object reads as none;
// a spawn can be deferred (kSpawnDeferred, also when the pool is full), and tests choose the
// answer, lose an object or make it report.

#include <cstdint>
#include <source_location>

#include "engine/animation/root_motion.h"
#include "engine/memory/pool_handle.h"
#include "engine/world/transform.h"

class LocomotionLink;
class WorldEntity;

// What a support object asks of the entity it was spawned for, through its callback.
struct SupportWeightRecord {
    uint16_t flags = 0;
    float value = 0.0f;
};
using SupportWeightFn = void (*)(const WorldEntity* entity, SupportWeightRecord* out);

// What a release hands the object; the object may refuse it.
struct SupportReleaseRecord {
    int32_t reason = 0;
};

// The route's limits the movement reads from the object.
struct SupportPointList {
    float angleLimit;  // largest turn between owner path and route, in the records' angle unit
    float radius;      // distance at which the path's end counts as reached
};

struct alignas(32) SupportObject {
    static constexpr uint32_t kSpawnDeferred = 0xcf10005;
    // Room for the attached component: a type registered larger is not built.
    static constexpr size_t kComponentCapacity = 256;

    // What the spawn record of InitSpawn and the caller's fields give.
    struct SpawnRecord {
        uint64_t componentType;
        const void* routeMember;
        float timeA;
        float timeB;
        int32_t blendMode;
        // A support object placed against another entity: whom it asks for its weight, how it
        // holds (mode), the entity and point it holds to, and the rotation it takes.
        SupportWeightFn callback = nullptr;
        int32_t mode = 0;
        const WorldEntity* target = nullptr;
        Vec4 point{};
        Quat rotation{};
    };

    PooledObject pooled;  // first: the pool's handles point here
    uint64_t kind;
    const WorldEntity* owner;
    uint8_t alive;
    int32_t reportKind;     // what the object last reported (5: it ended)
    uint64_t attachedType;  // the link component attached, 0 for none
    LocomotionLink* link;   // the attached component when it is a locomotion link, built below
    // Where the object stands, attached to its owner's travel context while it lives: it
    // follows the owner's placement unless it holds to another entity.
    AnimNode node;
    alignas(32) unsigned char componentStorage[kComponentCapacity];
    uint64_t testedName;  // the clip name of the last test
    uint8_t passesTest;   // the answer its test gives
    SpawnRecord spawn;
    SupportPointList pointList;
    int32_t stopCalls;
    float length;            // how far the travel it supports reaches (0: no length)
    uint8_t refusesRelease;  // tests: the object answers false to a release request
    int32_t releaseRequests;

    // The live object of that kind the entity holds, or null.
    static SupportObject* FindChildOfType(const WorldEntity* owner, uint64_t kind);
    // The live object of that kind whose node the travel context holds, or null (also for a
    // null context).
    static SupportObject* FindInTravel(const TravelContext* travel, uint64_t kind);
    static bool IsAlive(const SupportObject* object) { return object != nullptr && object->alive != 0; }
    static bool Test(SupportObject* object, uint64_t clipName);
    // Builds the component of that registered type and attaches it to the owner; the one
    // attached before is destroyed unless it is of the same type.
    static void AttachComponent(SupportObject* object, uint64_t componentType);
    static LocomotionLink* GetLink(const SupportObject* object) {
        return object != nullptr ? object->link : nullptr;
    }
    // The link of a live object the entity holds, or null.
    static LocomotionLink* FindLink(const WorldEntity* owner);
    // Links built and alive now, over every object.
    static uint32_t LinksBuilt();
    static int32_t LiveLinks();
    // Forgets the object; every handle to it is stale afterwards.
    static void Release(SupportObject* object);
    // Asks the object to go: false, and the object kept, when it refuses; else it is released.
    static bool RequestRelease(SupportObject* object, const SupportReleaseRecord& record);
    // The object a pool handle names while it is still the one spawned there, else null.
    static SupportObject* FromHandle(const PoolHandle& handle);
    // Starts a spawn record for an object of `kind` held by `owner`.
    static void InitSpawn(SpawnRecord* record, uint64_t kind, const WorldEntity* owner);
    // Spawns the object; 0 and the object on success, kSpawnDeferred (out null) when the
    // engine cannot spawn now.
    static uint32_t Spawn(const SpawnRecord* record, uint64_t kind, const WorldEntity* owner,
                          SupportObject** out, std::source_location loc = std::source_location::current());
    static const SupportPointList* GetPointList(const SupportObject* object) {
        return object != nullptr ? &object->pointList : nullptr;
    }
    static void StopObject(SupportObject* object, int32_t a, int32_t b);
    // Forgets every object the entity holds (when the entity goes).
    static void ReleaseAll(const WorldEntity* owner);

    // For tests: the answer of the next spawns; objects spawned so far; forget every object.
    static void SetSpawnAnswer(uint32_t code);
    static uint32_t SpawnCount();
    static void Reset();

private:
    // Takes a free slot for the object, its component not built yet.
    static uint32_t Reserve(const SpawnRecord* record, uint64_t kind, const WorldEntity* owner,
                            SupportObject** out);
};
