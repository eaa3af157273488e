/*
 * Runs a surface query at once but holds its answer in the half readers are not shown, until a
 * later batch number lets Update flip the selector. Readers therefore see a new answer only
 * through a further Update call.
 */
#include "engine/spatial/ground_point_query.h"

#include "engine/spatial/spatial.h"
#include "engine/spatial/surface_query.h"

namespace {

void TakeFlippedAnswer(GroundPointQuery* query) {
    if (query->pending == 0 || SpatialScene::BatchNumber() <= query->batch) return;
    // The flip publishes the waiting half: with selector 0 the answer was written to half 1, and 0
    // ^ 1 makes that current.
    query->selector ^= 1;
    query->pending = 0;
}

}  // namespace

void GroundPointQuery::Construct(GroundPointQuery* query) {
    *query = GroundPointQuery{};
}

void GroundPointQuery::Destroy(GroundPointQuery* query) {
    Reset(query);
}

void GroundPointQuery::Reset(GroundPointQuery* query) {
    *query = GroundPointQuery{};
}

void GroundPointQuery::Update(GroundPointQuery* query, const char*, int32_t, const char*, const Vec4& point,
                              float radius, uint32_t flags) {
    TakeFlippedAnswer(query);
    if (query->pending != 0) return;  // one question in flight at a time
    Half* half = &query->halves[query->selector ^ 1];
    SurfaceQueryRecord surface;
    SurfaceQuery::Init(&surface, 0, radius, flags);
    ProbeHit hit{};
    const bool found = SurfaceQuery::Run(surface, point, &hit);
    *half = Half{};
    half->valid = 1;
    half->conditions[0] = found ? 1 : 0;
    half->conditions[1] = 1;
    half->result = found ? hit.point : point;
    query->pending = 1;
    query->batch = SpatialScene::BatchNumber();
}
