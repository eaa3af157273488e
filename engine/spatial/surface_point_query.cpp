/*
 * Update posts a probe with the owner's handle and a half's byte offset, Answer finds that half
 * again on delivery, and Poll makes a delivered half the current one. The valid byte marks
 * delivery, so readers keep the last answer until a newer one lands.
 */
#include "engine/spatial/surface_point_query.h"

#include <cstddef>

#include "engine/spatial/point_query_service.h"
#include "engine/spatial/surface_query.h"

namespace {

// The context's offset names the half within the owner, which keeps the surface groups asked.
void Answer(const PointQueryContext& context, const PointQueryResult& result) {
    WorldEntity* owner = context.handle.Resolve();
    // The owner may have ended while the probe was out; the half lay inside it.
    if (owner == nullptr) return;
    auto* half =
        reinterpret_cast<SurfacePointQuery::Half*>(reinterpret_cast<char*>(owner) + context.memberOffset);
    SurfaceQueryRecord query;
    SurfaceQuery::Init(&query, 0, result.extent.x, half->groups);
    ProbeHit hit{};
    const bool found = SurfaceQuery::Run(query, result.point, &hit);
    half->conditions[0] = found ? 1 : 0;
    half->conditions[1] = 1;
    half->result = result.point;
    // The fraction runs downwards: with 0.5 above, 2 below and a fraction of 0.4, the surface is
    // at 0.5 - 0.4 * 2.5, half a unit under the point.
    if (found) half->result.y = result.point.y + query.above - hit.fraction * (query.above + query.below);
    half->valid = 1;
}

}  // namespace

void SurfacePointQuery::Construct(SurfacePointQuery* query) {
    *query = SurfacePointQuery{};
}

void SurfacePointQuery::Destroy(SurfacePointQuery* query) {
    query->halves[0].valid = query->halves[1].valid = 0;
}

bool SurfacePointQuery::Poll(SurfacePointQuery* query) {
    const uint8_t other = query->selector ^ 1;
    if (query->halves[other].valid != 0) {
        // Emptied before the switch, else the next Poll would take this older answer for a new one
        // and switch back.
        query->halves[query->selector] = Half{};
        query->selector = other;
    }
    return Current(query).valid != 0;
}

bool SurfacePointQuery::Update(SurfacePointQuery* query, const WorldEntity* owner, const char* /*file*/,
                               int32_t /*line*/, const char* /*function*/, const Vec4& point, float radius,
                               uint32_t flags) {
    if (owner == nullptr) return false;
    // An empty current half has no answer to keep, so it is filled first.
    const uint8_t target = Current(query).valid != 0 ? query->selector ^ 1 : query->selector;
    Half* half = &query->halves[target];
    *half = Half{};
    half->groups = flags;
    const auto offset =
        static_cast<uint32_t>(reinterpret_cast<const char*>(half) - reinterpret_cast<const char*>(owner));
    return PointQueryService::Post(owner->GetHandle(), point, radius, &Answer,
                                   PointQueryContext{owner->GetHandle(), offset});
}
