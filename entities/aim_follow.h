#pragma once

// One step of turning an operator's aim towards a direction. The aim lives in the caller's
// state block: the first step takes the direction at once, later steps turn part of the way,
// the whole way while the operating node is the default one.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

struct AimFollowState {
    int32_t state = 0;  // 0: no aim yet; 1: following
    Vec4 aim{};         // unit direction the operator aims along
    uint32_t steps = 0;
};

namespace AimFollow {
// The share of the remaining turn a step outside the default node takes.
constexpr float kFollowRate = 0.25f;
void Step(AimFollowState* state, const WorldEntity* owner, const Vec4& direction, bool defaultNode);
}  // namespace AimFollow
