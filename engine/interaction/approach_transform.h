#pragma once

// Where a user stands to use a point of an object: at the point, turned to face from the user
// toward it.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

namespace Entity {
// At the point (a position), facing from the entity toward it when `facing` is nonzero; the
// identity rotation with `facing` 0, without an entity, or with no horizontal way there.
Transform ComputeApproachTransform(const WorldEntity* entity, const Vec4& point, int32_t facing);
}  // namespace Entity
