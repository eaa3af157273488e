#pragma once

// An entity's probe offset: the point, in the entity's own frame, at which its posture is
// probed. Zero until the entity's data gives one.

#include "engine/world/entity.h"

namespace Entity {

// out = the entity's probe offset (zero for null or without one); returns out.
Vec4* GetProbeOffset(const WorldEntity* entity, Vec4* out);
void SetProbeOffset(const WorldEntity* entity, const Vec4& offset);

}  // namespace Entity
