/*
 * Keeps a list of registered entities and their radii in one state shared by all the functions
 * here and guarded by one mutex. The SpatialIndex pointer passed in is not read, so it does not
 * select a list. Positions are not stored: queries read them from the live entity, so a moved
 * entity need not be registered again. FindNearestOfType takes its candidates from QueryNearby,
 * then filters them by class and sorts them.
 */
#include "engine/spatial/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// The pointer identifies the entry for Add, Remove and GetRadius; the handle tells queries whether
// the entity is still alive.
struct Entry {
    const WorldEntity* entity;
    EntityHandle handle;
    float radius;
};

struct IndexState {
    std::mutex mutex;
    std::vector<Entry> entries;
};

IndexState& State() {
    static IndexState state;
    return state;
}

}  // namespace

SpatialIndex* SpatialIndex::Get() {
    static SpatialIndex index;
    return &index;
}

void SpatialIndex::Add(SpatialIndex*, const WorldEntity* entity, float radius) {
    IndexState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    for (Entry& entry : state.entries) {
        if (entry.entity != entity) continue;
        entry.radius = radius;
        return;
    }
    state.entries.push_back({entity, entity->GetHandle(), radius});
}

void SpatialIndex::Remove(SpatialIndex*, const WorldEntity* entity) {
    IndexState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    std::erase_if(state.entries, [entity](const Entry& entry) { return entry.entity == entity; });
}

void SpatialIndex::Clear(SpatialIndex*) {
    IndexState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.entries.clear();
}

int32_t SpatialIndex::QueryNearby(SpatialIndex*, const QuerySphere& sphere, EntityHandle* out,
                                  int32_t capacity) {
    IndexState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    int32_t count = 0;
    for (const Entry& entry : state.entries) {
        if (count >= capacity) break;
        const WorldEntity* entity = entry.handle.Resolve();
        if (entity == nullptr) continue;
        // Two spheres meet when their centres are no further apart than the sum of the radii. With
        // radii 3 and 2 the limit is 25 in squared distance, and exactly 25 still counts.
        const float reach = sphere.radius + entry.radius;
        if (DistanceSquared3(entity->transform.position, sphere.centre) > reach * reach) continue;
        out[count++] = entry.handle;
    }
    return count;
}

namespace Entity {

Vec4 GetNearestPoint(const WorldEntity* entity, const Vec4& point) {
    const Vec4 centre = entity->transform.position;
    // GetRadius locks the mutex itself, and a std::mutex is not recursive, so neither function may
    // be called with it held.
    const float radius = GetRadius(entity);
    const Vec4 offset = point - centre;
    const float distance = std::sqrt(Dot3(offset, offset));
    if (distance <= radius) return point;
    // Shortens the offset to the radius: at radius 2 and distance 5 it is scaled by 0.4.
    return centre + offset * (radius / distance);
}

float GetRadius(const WorldEntity* entity) {
    IndexState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    for (const Entry& entry : state.entries)
        if (entry.entity == entity) return entry.radius;
    return 0.0f;
}

}  // namespace Entity

int32_t FindNearestOfType(SpatialIndex* index, WorldEntity** out, int32_t capacity, const Vec4& centre,
                          float radius, uint64_t typeHash) {
    const ClassDescriptor* type = TypeRegistry::Find(typeHash);
    if (type == nullptr || capacity <= 0) return 0;
    constexpr int32_t kMaxNearby = 64;
    EntityHandle nearby[kMaxNearby];
    const int32_t found = SpatialIndex::QueryNearby(index, {centre, radius}, nearby, kMaxNearby);
    std::vector<std::pair<float, WorldEntity*>> matches;
    for (int32_t i = 0; i < found; ++i) {
        // Resolved again because the index lock was released when the query returned.
        WorldEntity* entity = nearby[i].Resolve();
        if (entity == nullptr || entity->typeRecord == nullptr || !IsOfClass(entity->typeRecord, type))
            continue;
        matches.emplace_back(Distance3(entity->transform.position, centre), entity);
    }
    std::sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int32_t count = std::min(capacity, static_cast<int32_t>(matches.size()));
    for (int32_t i = 0; i < count; ++i) out[i] = matches[static_cast<size_t>(i)].second;
    return count;
}
