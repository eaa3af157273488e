#pragma once

// The level's point data: spheres that each give the points inside them a value and an index
// word (-1 for none). A query at a point answers the first sphere that holds it.

#include <cstdint>

#include "engine/world/transform.h"

struct PointDataSample {
    float value = 0.0f;
    int32_t index = -1;
};

namespace PointData {

constexpr int32_t kCapacity = 32;

// False when the table is full.
bool Add(const Vec4& centre, float radius, const PointDataSample& sample);
// False, out untouched, when no sphere holds the point.
bool Query(const Vec4& point, PointDataSample* out);
void Reset();

}  // namespace PointData
