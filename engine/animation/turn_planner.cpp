/*
 * Plans a turn on the spot by flattening the wanted direction to the ground plane and building an
 * upright rotation from it.
 */
#include "engine/animation/turn_planner.h"

#include <cmath>

namespace {

// Compared with a squared length, so it stands for a length of 0.0001.
constexpr float kMinHorizontalSquared = 1.0e-8f;

}  // namespace

bool PlanTurnInPlace(const Transform& entity, const AnimClip* clip, const Matrix4& reference,
                     const Vec4& direction, TurnPlan* out) {
    if (clip == nullptr) return false;
    Vec4 facing = Matrix4::TransformDirection(reference, direction);
    facing.y = 0.0f;
    facing.w = 0.0f;
    const float lengthSquared = facing.x * facing.x + facing.z * facing.z;
    // Guards the division below; `out` is still untouched when this returns false.
    if (lengthSquared < kMinHorizontalSquared) return false;
    facing = facing * (1.0f / std::sqrt(lengthSquared));
    out->start = entity;
    out->alignTarget.position = entity.position;
    Quat::FromDirection(&out->alignTarget.rotation, facing, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kLookAlong);
    out->window[0] = 0.0f;
    out->window[1] = 1.0f;
    out->variation = 0.0f;
    return true;
}
