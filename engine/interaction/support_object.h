#pragma once

// A support object the engine spawns for an entity and the movement attaches a link
// component to: alive until released, with the point-list record the route follows. The
// engine keeps each entity's objects by kind; a spawn can be deferred (kSpawnDeferred), and
// tests choose the answer, lose an object or make it report.

#include <cstdint>
#include <source_location>

class WorldEntity;

// The route's limits the movement reads from the object.
struct SupportPointList {
    float angleLimit;  // largest turn between owner path and route, in the records' angle unit
    float radius;      // distance at which the path's end counts as reached
};

struct SupportObject {
    static constexpr uint32_t kSpawnDeferred = 0xcf10005;

    // What the spawn record of InitSpawn and the caller's fields give.
    struct SpawnRecord {
        uint64_t componentType;
        const void* routeMember;
        float timeA;
        float timeB;
        int32_t blendMode;
    };

    uint64_t kind;
    const WorldEntity* owner;
    uint8_t alive;
    int32_t reportKind;     // what the object last reported (5: it ended)
    uint64_t attachedType;  // the link component attached, 0 for none
    uint64_t testedName;    // the clip name of the last test
    uint8_t passesTest;     // the answer its test gives
    SpawnRecord spawn;
    SupportPointList pointList;
    int32_t stopCalls;
    float length;  // how far the travel it supports reaches (0: no length)

    // The live object of that kind the entity holds, or null.
    static SupportObject* FindChildOfType(const WorldEntity* owner, uint64_t kind);
    static bool IsAlive(const SupportObject* object) { return object != nullptr && object->alive != 0; }
    static bool Test(SupportObject* object, uint64_t clipName);
    static void AttachComponent(SupportObject* object, uint64_t componentType);
    // Forgets the object; every pointer to it is stale afterwards.
    static void Release(SupportObject* object);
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
};
