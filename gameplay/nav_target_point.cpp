/*
 * Settles the aim point before writing any output, so a failed call leaves the result unchanged.
 */
#include "gameplay/nav_target_point.h"

#include "engine/world/world.h"

bool ComputeNavTargetPoint(const WorldEntity* actor, const NavTargetProvider* provider, const Vec4* point,
                           const NavTargetParams& params, NavTargetResult* out) {
    if (actor == nullptr) return false;
    Vec4 target{};
    if (point != nullptr) {
        target = *point;
    } else {
        const WorldEntity* entity = provider != nullptr ? provider->entity.Resolve() : nullptr;
        if (entity == nullptr) return false;
        target = entity->transform.position + provider->offset;
        // Overwrites whatever w the addition produced, marking the sum as a position; a point
        // passed in keeps its own w.
        target.w = 1.0f;
    }
    out->start = actor->transform.position;
    out->target = target;
    out->launchSpeed = params.launchSpeed;
    out->stepLength = params.stepLength;
    out->radius = params.radius;
    return true;
}
