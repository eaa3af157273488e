#pragma once

// Volume queries through a region's physics scene: a sphere moved from a start by a
// displacement, both in the scene's frame, that finds how far it gets before the static level
// stops it. Callers use it to find a reachable point where the navigation has no path.

#include <cstdint>

#include "engine/spatial/swept_probe.h"
#include "engine/world/transform.h"

struct SceneVolumeQuery {
    static constexpr float kRadius = 0.4f;

    const ProbeRegion* region = nullptr;
    Quat rotation{};      // the rotation the found point's transform takes
    Vec4 start{};         // in the scene's frame
    Vec4 displacement{};  // in the scene's frame
    uint32_t flags = 0;
    int32_t index = -1;
    const void* layer = nullptr;  // the navigation layer the asker moves on
    uint16_t collisionGroup = 0;
};

// True with *out (world frame) at the farthest point the sphere reaches along the displacement;
// false for a missing, disabled or torn-down scene, or when it is stopped where it starts.
bool RunSpatialQuery(const PhysicsScene* scene, const SceneVolumeQuery* query, Transform* out);

namespace SceneVolumeQueries {

// Queries run so far, and the last one as it was handed over.
uint64_t Count();
SceneVolumeQuery Last();
void Reset();

}  // namespace SceneVolumeQueries
