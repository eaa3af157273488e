/*
 * Moves a heading toward its target by a step clamped to the rate limit, and reports the rate that
 * step amounted to.
 */
#include "engine/motion/heading_turn.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The angle wrapped into (-pi, pi].
float Wrap(float angle) {
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    // The remainder can land on -pi itself, which the next line moves to the other end so that a
    // half turn has one value.
    float wrapped = std::remainder(angle, kTwoPi);
    if (wrapped <= -std::numbers::pi_v<float>) wrapped += kTwoPi;
    return wrapped;
}

}  // namespace

float TurnTowards(float* state, float current, float target, float dt, float limit) {
    // From 3.0 to -3.0 the raw difference of -6.0 wraps to about 0.283, so the turn crosses pi
    // instead of going back through zero.
    const float difference = Wrap(target - current);
    // Kept from going negative because std::clamp needs its low bound not above its high one; a
    // zero dt gives no step.
    const float most = std::max(0.0f, limit * dt);
    const float step = std::clamp(difference, -most, most);
    *state = dt > 0.0f ? step / dt : 0.0f;
    return Wrap(current + step);
}
