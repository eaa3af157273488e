/*
 * Keeps two stores under one mutex: placement records keyed by entity address, and named surface
 * points. The anchor, stop and hold setters share one record per entity, created by whichever runs
 * first, while PlaceAt writes straight to the entity and leaves the record alone. Stops and holds
 * are only recorded here for others to read back. ForgetPlacement drops an entity's whole record,
 * and has to run before its address is reused.
 */
#include "engine/motion/entity_placement.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/world/entity.h"

namespace {

struct Placement {
    Transform anchorOffset;
    uint32_t stops = 0;
    float lastStopBlend = 0.0f;
    Entity::PositionHold hold;
};

struct PlacementTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Placement> entries;
    // A multimap, since several points may carry the same name; adding a name again keeps the
    // earlier points.
    std::unordered_multimap<uint64_t, Transform> surfacePoints;
};

PlacementTable& Table() {
    static PlacementTable* const table = new PlacementTable;
    return *table;
}

}  // namespace

namespace Entity {

void PlaceAt(WorldEntity* entity, const Transform& transform) {
    if (entity != nullptr) entity->transform = transform;
}

// Copies into the caller's storage and returns that same pointer, so no address inside the map
// outlives the lock. An entity without a record gets the identity.
Transform* GetAnchorOffset(const WorldEntity* entity, Transform* out) {
    PlacementTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.entries.find(entity);
    if (found != table.entries.end())
        *out = found->second.anchorOffset;
    else
        Transform::InitIdentity(out);
    return out;
}

void SetAnchorOffset(const WorldEntity* entity, const Transform& offset) {
    PlacementTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.entries[entity].anchorOffset = offset;
}

void StopMove(const WorldEntity* entity, float blend) {
    if (entity == nullptr) return;
    PlacementTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    // A record made here has its other fields at their defaults, so a first stop leaves the hold
    // count at 0.
    Placement& placement = table.entries[entity];
    ++placement.stops;
    placement.lastStopBlend = blend;
}

uint32_t GetStopCount(const WorldEntity* entity) {
    PlacementTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.entries.find(entity);
    return found != table.entries.end() ? found->second.stops : 0;
}

// A new hold replaces the point, radius and duration of the last one, while the count goes on
// rising: after two calls the second's values stand with a count of 2. A null duration is stored
// as 0.
void HoldPosition(const WorldEntity* entity, const Vec4& point, float radius, const GameTime* duration) {
    if (entity == nullptr) return;
    PlacementTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    PositionHold& entry = table.entries[entity].hold;
    entry.point = point;
    entry.radius = radius;
    entry.duration = duration != nullptr ? *duration : 0;
    ++entry.count;
}

// Returns a copy, which later holds do not change. A count of 0 means no hold was asked, whether
// or not the entity has a record for other reasons.
PositionHold GetPositionHold(const WorldEntity* entity) {
    PlacementTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.entries.find(entity);
    return found != table.entries.end() ? found->second.hold : PositionHold{};
}

void ForgetPlacement(const WorldEntity* entity) {
    PlacementTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.entries.erase(entity);
}

}  // namespace Entity

namespace SurfacePoints {

void Add(uint64_t name, const Transform& point) {
    PlacementTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.surfacePoints.emplace(name, point);
}

void Clear() {
    PlacementTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.surfacePoints.clear();
}

// Walks the points filed under the name and keeps the one with the smallest distance value,
// copying it out each time a better one turns up.
bool FindNearest(uint64_t name, const Vec4& origin, Transform* out) {
    PlacementTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto range = table.surfacePoints.equal_range(name);
    bool found = false;
    float best = 0.0f;
    for (auto it = range.first; it != range.second; ++it) {
        const float distance = DistanceSquared3(it->second.position, origin);
        // The first point is taken whatever its distance, because best means nothing until found
        // is set. Ties keep the earlier point: for values 9, 4, 4 the first 4 replaces the 9 and
        // the second 4 is skipped.
        if (found && distance >= best) continue;
        found = true;
        best = distance;
        *out = it->second;
    }
    return found;
}

}  // namespace SurfacePoints
