#pragma once

// Service 11's lighting query: how visible a point is from an origin, as a direct and an
// ambient factor in [0, 1]. Headless there are no light sources, so the answer is the level
// set for the scene (fully lit until set).

#include "engine/world/transform.h"

namespace EffectVisibility {

void Query(const Vec4& origin, const Vec4& point, float* direct, float* ambient);
void SetSceneLevels(float direct, float ambient);

}  // namespace EffectVisibility
