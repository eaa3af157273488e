#pragma once

// The point query for the surface under a point: a short vertical probe through the scene
// that answers the surface hit first and the live entity that surface stands for.

#include <cstdint>

#include "engine/spatial/spatial.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct SurfaceQueryRecord {
    int32_t mode;
    float radius;
    uint32_t filter[4];  // zeroed: no shape is excluded by its own filter word
    float above;         // the query's default distances above and below the point (y is up)
    float below;
    uint32_t groupMask;  // shapes whose filter word shares a bit with it are hit
};

namespace SurfaceQuery {

constexpr float kDefaultAbove = 0.5f;
constexpr float kDefaultBelow = 2.0f;

// A query of `mode` and `radius` over `groupMask`, with a zeroed filter and default distances.
void Init(SurfaceQueryRecord* query, int32_t mode, float radius, uint32_t groupMask);
// The nearest surface along the query's vertical probe through `point`; false when none.
bool Run(const SurfaceQueryRecord& query, const Vec4& point, ProbeHit* out);
// out := the handle of the live entity the surface under `point` stands for; the empty
// handle when no surface is hit or its object is no live entity. Returns out.
EntityHandle* HandleAt(const SurfaceQueryRecord& query, const Vec4& point, EntityHandle* out);

}  // namespace SurfaceQuery
