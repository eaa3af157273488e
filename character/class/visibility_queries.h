#pragma once

// Questions tasks, behaviour modules, candidate scoring and navigation put to the world for a
// character: the nearest typed world object it may go to, who the main camera sees, whether
// the view ray passes through an entity, who holds a slot, and which keyed target entries near
// a point are usable. All answer on the caller's thread; the world walks hold the world lock
// shared.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Character;
struct TargetEntry;

// The three typed kinds of world objects.
constexpr uint64_t kTypedWorldObjectKinds[3] = {0x132aa715806bae97, 0xc27f82e3a4e58de, 0xde3fc3dec429eac7};

// The nearest typed world object whose position the character's navigation query accepts,
// nearer than the first component of `limit`; null for none.
WorldEntity* FindNearestTypedWorldObject(const Character* character, const Vec4& limit, bool flag,
                                         uint64_t extra);

// True when a point query at the entity's position finds an area there.
bool HasPointQueryHit(const WorldEntity* entity);
// True when the entity's character snapshot stands where the main camera sees it; an entity
// without one is never visible.
bool IsEntitySnapshotVisible(const EntityHandle& handle);
// True when the main camera's view ray passes through the entity's bounding sphere ahead of it.
bool IsEntityUnderViewRay(const WorldEntity* entity);

// Something with numbered slots that one entity at a time holds.
class SlotContainer {
public:
    virtual ~SlotContainer() = default;
    virtual bool IsSlotFree(int32_t slot) const = 0;
    virtual EntityHandle GetSlotHolder(int32_t slot) const = 0;
};
// True when the slot is free or held by the handle's entity; otherwise *holder := the holder.
bool CheckSlotOwner(const SlotContainer* container, int32_t slot, const EntityHandle& handle,
                    EntityHandle* holder);

// Up to capacity handles of live entities whose character snapshot the main camera sees, in
// pool order; returns the count (0 for a null buffer).
int32_t CollectVisibleEntities(EntityHandle* out, int32_t capacity);
// Up to capacity target entries, of the keyed-entry holders near the point, that were not
// chosen lately, resolve and stand on screen; returns the count.
int32_t CollectVisibleKeyedEntries(const Vec4& point, TargetEntry* out, int32_t capacity);

// The key an object is listed under: a tagged held-back item's definition key, a controlled
// link's answer, else 0. Returns out.
uint64_t* GetLinkedKey(uint64_t* out, const WorldEntity* object);
// False for an object of none of the typed kinds; true without a list; else whether the
// object's linked key is one of the first count keys.
bool IsTypedObjectInKeyList(const void* context, const WorldEntity* object, const uint64_t* list,
                            int32_t count);

// What the queries answered over a run: calls and positive answers of the view and proximity
// queries.
struct VisibilityQueryCounts {
    uint64_t trackedAsked = 0;
    uint64_t trackedFound = 0;
    uint64_t visibleCollects = 0;
    uint64_t visibleEntities = 0;
    uint64_t nearestAsked = 0;
    uint64_t nearestFound = 0;
};
VisibilityQueryCounts ReadVisibilityQueryCounts();
void ResetVisibilityQueryCounts();
