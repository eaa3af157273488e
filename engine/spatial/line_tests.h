#pragma once

// Straight-line tests over the spatial scene: whether a segment is clear, and whether a point
// lies within reach of an entity along a clear line.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

namespace LineTests {

// Every shape of the scene blocks these tests.
constexpr uint32_t kAllShapes = 0xffffffffu;

// True when no shape other than `ignored` lies across the segment from `from` to `to`.
bool ClearLine(const Vec4& from, const Vec4& to, const void* ignored, uint32_t filter = kAllShapes);
// True when `point` lies within `reach` of the entity's position and the line between them is
// clear of everything but the entity; false for a null entity or a negative reach.
bool CanReach(const WorldEntity* entity, const Vec4& point, float reach);

}  // namespace LineTests
