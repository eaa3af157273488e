#pragma once

// The peer the limb controllers' benchmarks time beside their update: the same rays cast one
// by one against the scene, each answering its nearest hit.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/spatial/spatial.h"

inline int32_t CastNearestOneByOne(const std::vector<std::pair<Vec4, Vec4>>& rays) {
    int32_t hits = 0;
    for (const auto& [from, to] : rays) {
        ProbeHit hit;
        hits += SpatialScene::CastNearest(from, to, 0x2, nullptr, &hit) ? 1 : 0;
    }
    return hits;
}
