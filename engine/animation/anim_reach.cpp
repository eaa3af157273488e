/*
 * Answers whether a target lies within range of an entity by straight-line distance, whichever
 * animation is asked about.
 */
#include "engine/animation/anim_reach.h"

#include "engine/world/entity.h"

namespace AnimReach {

bool CanReach(const WorldEntity* entity, uint64_t /*animation*/, const Transform& target, float range) {
    // Written as a negation so that a NaN range is refused too.
    if (entity == nullptr || !(range > 0.0f)) return false;
    const Vec4 d = target.position - entity->transform.position;
    // Squares are compared, which saves the root: an offset of 3, 4, 0 gives 25 and is just within
    // range 5.
    return d.x * d.x + d.y * d.y + d.z * d.z <= range * range;
}

}  // namespace AnimReach
