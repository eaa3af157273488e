#pragma once

// What the world's presentation gather builds its spheres and grids from, beside the game's
// sphere volumes: the engine's body list under its own lock, the list of entities of
// interest and the engine's area list. Each keeps what tests and the level put in it.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

// A body of the engine's body list: its entity and its two body records.
struct ListedBody {
    EntityHandle entity;
    Vec4 records[2];      // spheres; a record of radius 0 or less is absent
    uint8_t givesSphere;  // the body's sphere test
};

struct BodyList {
    static constexpr int32_t kCapacity = 64;

    static bool Add(BodyList* list, const ListedBody& body);
    // The first record present, else the second; false when neither is.
    static bool GetSphere(const ListedBody* body, Vec4* out);

    SpinLock lock;  // the list's own, held by whoever walks it
    ListedBody bodies[kCapacity];
    int32_t count;
};
BodyList* GetBodyList();

struct InterestList {
    static constexpr int32_t kCapacity = 32;

    static bool Add(InterestList* list, const WorldEntity* entity);

    EntityHandle entities[kCapacity];  // may go stale
    int32_t count;
};
InterestList* GetInterestList();

// An area of the level: a quadrilateral with its owner, its world transform and local bounds.
struct AreaListItem {
    EntityHandle owner;  // the item resolves while its owner lives
    Vec4 corners[4];     // world points, in order around the area
    Transform world;
    Vec4 bounds[2];  // local lower and upper points
    uint8_t hasBounds;
};

// An item as a fetch hands it out: an index and the generation it had then.
struct AreaItemRef {
    uint32_t index;
    uint32_t generation;
};

struct AreaList {
    static constexpr int32_t kCapacity = 1024;

    // The slot taken, or -1 when the list is full.
    static int32_t Add(AreaList* list, const AreaListItem& item);
    // The slot's item is gone: refs fetched before no longer resolve.
    static void Remove(AreaList* list, int32_t slot);
    // Refs to up to `capacity` listed items, in slot order; returns how many.
    static int32_t Fetch(const AreaList* list, AreaItemRef* out, int32_t capacity);
    // The item while it is still listed and its owner lives, else null.
    static const AreaListItem* Resolve(const AreaList* list, const AreaItemRef& ref);
    static void GetCorners(const AreaListItem* item, Vec4 out[4]);
    // The item's world transform into `world`; its local bounds into `bounds` only when it
    // has them (the caller's values stay otherwise).
    static void GetWorldTransformAndBounds(const AreaListItem* item, Transform* world, Vec4 bounds[2]);
    // Some listed item whose owner lives holds the entity's position within kContainMargin,
    // seen from above; false for a null list.
    static bool AnyContains(const AreaList* list, const WorldEntity* entity);
    static constexpr float kContainMargin = 0.1f;

    AreaListItem items[kCapacity];
    uint32_t generations[kCapacity];
    uint8_t listed[kCapacity];
    int32_t used;  // slots handed out so far
};
AreaList* GetAreaList();

// Empties all three, as a level unload does.
void ResetVolumeSources();
