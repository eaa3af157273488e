/*
 * Finds the aim point by fixed-point iteration.
 */
#include "engine/spatial/intercept.h"

Vec4 SolveIntercept(const Vec4& target, const Vec4& velocity, const Vec4& origin, int32_t refinements,
                    float speed) {
    if (!(speed > 0.0f)) return target;
    Vec4 aim = target;
    for (int32_t i = 0; i < refinements; ++i) {
        const float flight = Distance3(aim, origin) / speed;
        // Offsets start from the target, not the last aim, because flight is the whole time:
        // distance 10, speed 10, receding at 5 gives 15, then 17.5.
        aim = Vec4{target.x + velocity.x * flight, target.y + velocity.y * flight,
                   target.z + velocity.z * flight, target.w};
    }
    return aim;
}
