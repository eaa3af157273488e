#pragma once

// The engine's look query: which registered world object a look from a point along a
// horizontal direction settles on. It answers 0 for an object inside the narrow cone, 1 for
// one inside the wide cone only, and kNone when no object within range lies in either;
// the nearest object of the best cone wins.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"
#include "engine/world/transform.h"

namespace LookQuery {

constexpr int32_t kNarrow = 0;
constexpr int32_t kWide = 1;
constexpr int32_t kNone = 2;
constexpr float kRange = 8.0f;
// Cosines of the cones' half angles.
constexpr float kNarrowCosine = 0.95f;
constexpr float kWideCosine = 0.7f;

// Objects of the looker's own are passed over. *out is written only for 0 and 1.
int32_t Ask(const Vec4& from, const Vec4& direction, const WorldEntity* looker, EngineObject** out);

}  // namespace LookQuery
