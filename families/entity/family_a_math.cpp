/*
 * Starts from a zeroed quaternion and returns the engine's look-along result.
 */
#include "families/entity/family_a_math.h"

Quat FamilyAMath::FromDirection(const Vec4& direction, const Vec4& up) {
    Quat q{};
    return *Quat::FromDirection(&q, direction, up, Quat::kLookAlong);
}
