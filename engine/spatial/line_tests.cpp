/*
 * Answers both tests with an immediate nearest-hit cast, with CanReach building on ClearLine.
 */
#include "engine/spatial/line_tests.h"

#include "engine/spatial/spatial.h"
#include "engine/world/entity.h"

bool LineTests::ClearLine(const Vec4& from, const Vec4& to, const void* ignored, uint32_t filter) {
    ProbeHit hit{};
    return !SpatialScene::CastNearest(from, to, filter, ignored, &hit);
}

bool LineTests::CanReach(const WorldEntity* entity, const Vec4& point, float reach) {
    // Written as a negated comparison so that a NaN reach is refused too.
    if (entity == nullptr || !(reach >= 0.0f)) return false;
    const Vec4 from = entity->transform.position;
    const float dx = point.x - from.x, dy = point.y - from.y, dz = point.z - from.z;
    // Squared lengths spare the root, and points out of reach cost no cast.
    if (dx * dx + dy * dy + dz * dz > reach * reach) return false;
    return ClearLine(from, point, entity);
}
