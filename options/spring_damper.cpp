/*
 * Moves a value and its velocity through one closed-form step of a critically damped spring. The
 * velocity is rewritten in place, while the new value is only returned.
 */
#include "options/spring_damper.h"

#include <cmath>

float SpringDamperStep(float* velocity, const float* current, const float* target, float dt, float omega) {
    if (omega < 0.0f) return *target;
    const float decay = std::exp(-omega * dt);
    const float offset = *current - *target;
    // For offset 1, velocity 0, omega 1 and dt 1, g is 1: the result lies 2/e, about 0.74, from
    // the target and the velocity becomes -1/e.
    const float g = (offset * omega + *velocity) * dt;
    *velocity = (*velocity - g * omega) * decay;
    return (offset + g) * decay + *target;
}

Vec4 SpringDamperStep(Vec4* velocity, const Vec4& current, const Vec4& target, float dt, float omega) {
    if (omega < 0.0f) return target;
    const float decay = std::exp(-omega * dt);
    const Vec4 offset = current - target;
    const Vec4 g = (offset * omega + *velocity) * dt;
    *velocity = (*velocity - g * omega) * decay;
    return (offset + g) * decay + target;
}

// Unlike SpringDamperStep, this has no early return for a negative rate.
Vec4 CubicSpringStep(Vec4* velocity, const Vec4& offset, const Vec4& goal, float rate, float dt) {
    const float decay = CubicSpringDecay(rate * dt);
    const Vec4 pull = (offset * rate + *velocity) * dt;
    *velocity = (*velocity - pull * rate) * decay;
    return (offset + pull) * decay + goal;
}
