#pragma once

// Critically damped spring steps towards a target, with the velocity kept by the caller.

#include "engine/world/spring_decay.h"
#include "engine/world/transform.h"

// The new value (the caller stores it): with omega below 0 the target at once and nothing
// changes; else one step of dt with decay exp(-omega dt).
float SpringDamperStep(float* velocity, const float* current, const float* target, float dt, float omega);
// The same step for a point: each component as the scalar step takes it.
Vec4 SpringDamperStep(Vec4* velocity, const Vec4& current, const Vec4& target, float dt, float omega);

// One step of dt of a spring of `rate` whose value lies `offset` from `goal`: the new value,
// with `velocity` advanced. The caller chooses the offset's fourth component.
Vec4 CubicSpringStep(Vec4* velocity, const Vec4& offset, const Vec4& goal, float rate, float dt);
