#include "engine/world/turn_smoother.h"

#include <algorithm>
#include <cmath>

#include "engine/world/spring_decay.h"

namespace {

// The angle of the rotation that takes a onto b, in [0, pi].
float AngleBetween(const Quat& a, const Quat& b) {
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(1.0f, dot));
}

}  // namespace

Quat TurnSmoother::Step(TurnSmoother* state, const Quat& current, const Quat& target, float deltaSeconds,
                        float smoothingSeconds) {
    const float angle = AngleBetween(current, target);
    if (!(angle > 1.0e-5f)) {
        state->angularSpeed = 0.0f;
        return target;
    }
    if (!(deltaSeconds > 0.0f)) return current;
    if (!(smoothingSeconds > 0.0f)) {
        state->angularSpeed = 0.0f;
        return target;
    }
    // The spring runs on the remaining angle toward zero; the speed is kept between steps.
    const float omega = 2.0f / smoothingSeconds;
    const float x = omega * deltaSeconds;
    const float decay = CubicSpringDecay(x);
    const float carried = (state->angularSpeed + omega * angle) * deltaSeconds;
    state->angularSpeed = (state->angularSpeed - omega * carried) * decay;
    const float left = std::clamp((angle + carried) * decay, 0.0f, angle);
    return Quat::Slerp(current, target, 1.0f - left / angle);
}
