#pragma once

// Where an action aimed along a path starts and what it aims at: the target taken from a given
// point or from a provider (an entity and an offset from its position), the start from the
// actor's own place. The step length and radius travel with the result for the path casts.

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class WorldEntity;

struct NavTargetProvider {
    EntityHandle entity;
    Vec4 offset{};
};

struct NavTargetParams {
    float launchSpeed = 0.0f;
    float stepLength = 1.0f;
    float radius = 0.5f;
};

struct NavTargetResult {
    Vec4 start{};
    Vec4 target{};
    float launchSpeed = 0.0f;
    float stepLength = 0.0f;
    float radius = 0.0f;
};

// The given point wins over the provider; false (out untouched) without a point and without a
// provider whose entity is live.
bool ComputeNavTargetPoint(const WorldEntity* actor, const NavTargetProvider* provider, const Vec4* point,
                           const NavTargetParams& params, NavTargetResult* out);
