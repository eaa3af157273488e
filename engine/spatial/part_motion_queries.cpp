/*
 * Computes a part's velocity at a point from its motion, and probes for ground with one downward
 * cast.
 */
#include "engine/spatial/part_motion_queries.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/spatial/spatial.h"
#include "engine/world/world.h"

namespace {

constexpr float kContactMargin = 0.05f;

}  // namespace

Vec4 BodyPartQueries::GetVelocityAt(const BodyPart* part, const Vec4& point) {
    if (part == nullptr) return Vec4{};
    Vec4 linear;
    Vec4 angular;
    BodyPart::GetMotion(part, &linear, &angular);
    const Vec4 arm = point - part->transform.position;
    // Spin adds angular x arm: 2 about y with an arm of 3 along x adds -6 along z.
    const Vec4 spin = Cross3(angular, arm);
    return Vec4{linear.x + spin.x, linear.y + spin.y, linear.z + spin.z, 0.0f};
}

bool Entity::TestGroundContact(const WorldEntity* entity, const Vec4& verticalVelocity) {
    if (entity == nullptr) return false;
    // The margin keeps the cast from having no length at rest; a fall of 6 over 0.02 s casts 0.17
    // down.
    const float fall = std::fabs(verticalVelocity.y) * GetFrameDeltaTime() + kContactMargin;
    const Vec4 start = entity->transform.position;
    const Vec4 end = start - Vec4{0.0f, fall, 0.0f, 0.0f};
    ProbeHit hit;
    return SpatialScene::CastNearest(start, end, kGroundFilter, entity, &hit);
}
