#pragma once

// The engine's turn planner: where a clip that turns on the spot starts, what its root is
// aligned to and over which window of its normalised time.

#include "engine/world/matrix4.h"
#include "engine/world/transform.h"

struct AnimClip;

struct TurnPlan {
    Transform start;
    Transform alignTarget;
    float window[2];
    float variation;
};

// The clip plays from where the entity stands and is aligned, over its whole time, to the
// same place facing `direction` (taken through `reference`). False without a clip or with a
// direction that has no horizontal part.
bool PlanTurnInPlace(const Transform& entity, const AnimClip* clip, const Matrix4& reference,
                     const Vec4& direction, TurnPlan* out);
