/*
 * Holds three process-wide fixed-size lists: bodies, entities of interest and areas. Areas live in
 * reusable slots, and readers fetch index and generation pairs, then resolve each one before use,
 * so a pair from an earlier occupant of a slot is refused. Only the body list carries a lock;
 * access to the other two has to be ordered by the callers.
 */
#include "engine/spatial/volume_sources.h"

#include <cmath>

namespace {

BodyList g_bodies;
InterestList g_interest{};
AreaList g_areas{};

}  // namespace

bool BodyList::Add(BodyList* list, const ListedBody& body) {
    SpinHold hold(&list->lock);
    if (list->count >= kCapacity) return false;
    list->bodies[list->count++] = body;
    return true;
}

bool BodyList::GetSphere(const ListedBody* body, Vec4* out) {
    for (const Vec4& record : body->records) {
        if (record.w <= 0.0f) continue;
        *out = record;
        return true;
    }
    return false;
}

BodyList* GetBodyList() {
    return &g_bodies;
}

bool InterestList::Add(InterestList* list, const WorldEntity* entity) {
    if (list->count >= kCapacity) return false;
    // Stored as a handle rather than a pointer, so readers must resolve it; duplicates are not
    // filtered out.
    list->entities[list->count++] = EntityHandle::FromEntity(entity);
    return true;
}

InterestList* GetInterestList() {
    return &g_interest;
}

// Takes the lowest free slot, so a removed slot is reused before the list grows. With slots 0 to 2
// listed and 1 removed, the next item goes to 1 and used stays 3.
int32_t AreaList::Add(AreaList* list, const AreaListItem& item) {
    for (int32_t slot = 0; slot < kCapacity; ++slot) {
        if (list->listed[slot] != 0) continue;
        list->items[slot] = item;
        list->listed[slot] = 1;
        if (slot >= list->used) list->used = slot + 1;
        return slot;
    }
    return -1;
}

void AreaList::Remove(AreaList* list, int32_t slot) {
    if (slot < 0 || slot >= kCapacity || list->listed[slot] == 0) return;
    list->listed[slot] = 0;
    // Advancing the generation here makes older refs fail even after the slot is filled again.
    ++list->generations[slot];
}

int32_t AreaList::Fetch(const AreaList* list, AreaItemRef* out, int32_t capacity) {
    int32_t count = 0;
    for (int32_t slot = 0; slot < list->used && count < capacity; ++slot) {
        if (list->listed[slot] == 0) continue;
        out[count++] = AreaItemRef{static_cast<uint32_t>(slot), list->generations[slot]};
    }
    return count;
}

// An item whose owner has died resolves to null yet keeps its slot until it is removed.
const AreaListItem* AreaList::Resolve(const AreaList* list, const AreaItemRef& ref) {
    if (ref.index >= static_cast<uint32_t>(kCapacity)) return nullptr;
    if (list->listed[ref.index] == 0 || list->generations[ref.index] != ref.generation) return nullptr;
    const AreaListItem* item = &list->items[ref.index];
    return item->owner.Resolve() != nullptr ? item : nullptr;
}

void AreaList::GetCorners(const AreaListItem* item, Vec4 out[4]) {
    for (int32_t i = 0; i < 4; ++i) out[i] = item->corners[i];
}

void AreaList::GetWorldTransformAndBounds(const AreaListItem* item, Transform* world, Vec4 bounds[2]) {
    *world = item->world;
    if (item->hasBounds == 0) return;
    bounds[0] = item->bounds[0];
    bounds[1] = item->bounds[1];
}

AreaList* GetAreaList() {
    return &g_areas;
}

void ResetVolumeSources() {
    {
        SpinHold hold(&g_bodies.lock);
        g_bodies.count = 0;
    }
    g_interest.count = 0;
    // Going through Remove clears the listed marks, without which Add would skip these slots, and
    // advances the generations, so refs from before the reset stay dead. It must run before used
    // is zeroed, as used bounds the loop.
    for (int32_t slot = 0; slot < g_areas.used; ++slot) AreaList::Remove(&g_areas, slot);
    g_areas.used = 0;
}

namespace {

// Inside the quadrilateral seen from above, or within the margin of one of its edges.
bool QuadHolds(const Vec4 corners[4], const Vec4& p, float margin) {
    bool allLeft = true;
    // Both sides are tracked because the corners may run in either direction.
    bool allRight = true;
    for (int32_t i = 0; i < 4; ++i) {
        const Vec4& a = corners[i];
        const Vec4& b = corners[(i + 1) % 4];
        const float ex = b.x - a.x, ez = b.z - a.z;
        const float cross = ex * (p.z - a.z) - ez * (p.x - a.x);
        const float length = std::sqrt(ex * ex + ez * ez);
        // Dividing by the edge length turns the cross product into a distance, so the margin is in
        // world units. For the edge from (0, 0) to (4, 0) in x and z, a point at z = -0.05 gives
        // -0.05 and passes a margin of 0.1, while z = -0.2 fails.
        const float side = length > 0.0f ? cross / length : 0.0f;
        if (side < -margin) allLeft = false;
        if (side > margin) allRight = false;
    }
    return allLeft || allRight;
}

}  // namespace

bool AreaList::AnyContains(const AreaList* list, const WorldEntity* entity) {
    if (list == nullptr || entity == nullptr) return false;
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    AreaItemRef refs[kCapacity];
    const int32_t count = Fetch(list, refs, kCapacity);
    for (int32_t i = 0; i < count; ++i) {
        const AreaListItem* item = Resolve(list, refs[i]);
        if (item != nullptr && QuadHolds(item->corners, world.position, kContainMargin)) return true;
    }
    return false;
}
