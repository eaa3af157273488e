#include "entities/aim_follow.h"

#include <cmath>

namespace {

Vec4 Unit(const Vec4& v) {
    const float length = std::sqrt(Dot3(v, v));
    return length > 0.0f ? Vec4{v.x / length, v.y / length, v.z / length, 0.0f} : Vec4{};
}

}  // namespace

void AimFollow::Step(AimFollowState* state, const WorldEntity* owner, const Vec4& direction,
                     bool defaultNode) {
    if (owner == nullptr) return;
    const Vec4 target = Unit(direction);
    ++state->steps;
    if (state->state == 0 || defaultNode) {
        state->aim = target;
        state->state = 1;
        return;
    }
    // A turn too small to split, or through the opposite direction, lands on the target.
    const Vec4 turned = Unit(state->aim + (target - state->aim) * kFollowRate);
    state->aim = Dot3(turned, turned) > 0.0f ? turned : target;
}
