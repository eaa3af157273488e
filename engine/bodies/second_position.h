#pragma once

// An entity's second position: where its second reference point stands, in world space. Our
// entities carry one reference point, so the second one stands where the entity stands.

#include "engine/world/entity.h"
#include "engine/world/transform.h"

namespace Entity {
// out := the second position; returns out.
Vec4* GetSecondPosition(const WorldEntity* entity, Vec4* out);
}  // namespace Entity
