/*
 * Builds query records and runs them as a downward cast through a point; HandleAt then looks for
 * the hit object among the live entities.
 */
#include "engine/spatial/surface_query.h"

#include <cstring>

void SurfaceQuery::Init(SurfaceQueryRecord* query, int32_t mode, float radius, uint32_t groupMask) {
    // Must come first, as it would wipe the settings below.
    std::memset(query, 0, sizeof(*query));
    query->mode = mode;
    query->radius = radius;
    query->above = kDefaultAbove;
    query->below = kDefaultBelow;
    query->groupMask = groupMask;
}

bool SurfaceQuery::Run(const SurfaceQueryRecord& query, const Vec4& point, ProbeHit* out) {
    // With the default distances a point at height 1 is probed from 1.5 down to -1.
    const Vec4 start{point.x, point.y + query.above, point.z, point.w};
    const Vec4 end{point.x, point.y - query.below, point.z, point.w};
    return SpatialScene::CastNearest(start, end, query.groupMask, nullptr, out);
}

namespace {

struct EntitySearch {
    const void* object;
    WorldEntity* found;
};

// Compares addresses only: the hit object need not be an entity at all.
bool MatchEntity(WorldEntity* entity, void* context) {
    auto* search = static_cast<EntitySearch*>(context);
    // True goes on to the next entity, false ends the walk at the match.
    if (static_cast<const void*>(entity) != search->object) return true;
    search->found = entity;
    return false;
}

}  // namespace

EntityHandle* SurfaceQuery::HandleAt(const SurfaceQueryRecord& query, const Vec4& point, EntityHandle* out) {
    // Cleared up front so that the early return hands back the empty handle.
    out->Clear();
    ProbeHit hit{};
    if (!Run(query, point, &hit) || hit.object == nullptr) return out;
    EntitySearch search{hit.object, nullptr};
    ForEachEntity(&MatchEntity, &search);
    // The search leaves null here when no live entity has the object's address.
    return EntityHandle::FromEntity(out, search.found);
}
