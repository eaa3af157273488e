#pragma once

// Questions about a body part's and an entity's motion against the probe scene: the velocity
// of a part at a world point (its linear velocity plus its spin about the part's position),
// and whether a falling entity meets the ground within this frame's fall.

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct BodyPart;

namespace BodyPartQueries {
// Zero for null.
Vec4 GetVelocityAt(const BodyPart* part, const Vec4& point);
}  // namespace BodyPartQueries

namespace Entity {
// The shapes the entity stands on share this filter bit.
constexpr uint32_t kGroundFilter = 0x2;
// True when a scene surface lies below the entity within its fall over the frame step (the
// vertical velocity, negative while it falls, in every lane) plus a small margin.
bool TestGroundContact(const WorldEntity* entity, const Vec4& verticalVelocity);
}  // namespace Entity
