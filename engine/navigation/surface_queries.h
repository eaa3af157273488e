#pragma once

// Questions movement asks of the navigation surface along a way: the least surface kind it
// crosses, and whether a straight motion stays on the surface.

#include <cstdint>

#include "engine/world/transform.h"

namespace Navigation {

// The smallest polygon kind met along the points (a polyline of `count` points), walked up
// to `reach` from its first point and sampled at most kSampleStep apart; starts from the
// plain kind, so a way off the surface (or an empty one) answers it.
constexpr float kSampleStep = 0.25f;
uint8_t QueryKindAlongPath(const Vec4* points, int32_t count, float reach);
// True when the straight motion from `from` by `offset` keeps every sampled point over a
// polygon of the surface.
bool CheckClipPath(const Vec4& from, const Vec4& offset);

}  // namespace Navigation
