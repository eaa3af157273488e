#pragma once

// A rotation that follows a moving target rotation smoothly: each step closes the remaining
// angle as a critically damped spring with the given smoothing time, so a turn starts and
// ends without a jolt and never overshoots.

#include "engine/world/transform.h"

struct TurnSmoother {
    float angularSpeed = 0.0f;  // how fast the remaining angle changes, radians a second
    float unused[3] = {};

    // The rotation one step of `deltaSeconds` after `current` toward `target`.
    static Quat Step(TurnSmoother* state, const Quat& current, const Quat& target, float deltaSeconds,
                     float smoothingSeconds);
};
