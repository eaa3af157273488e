/*
 * Finds the point an entity stands on by carrying its skeleton's bounding box into the world and
 * pairing the x and z of the box centre with the height of its lowest corner. A default box stands
 * in where the bounds are missing or not to be used, and without a skeleton the entity's position
 * is the answer.
 */
#include "knowledge/entity_foot_point.h"

#include <algorithm>
#include <cfloat>

#include "engine/bodies/skeleton_bounds.h"
#include "engine/world/entity.h"
#include "engine/world/entity_type_hash.h"

namespace {

// The first item type's bounds do not stand for its footing: it takes the default box.
constexpr uint64_t kFirstItemType = 0xe11aca4625d26fa9;
// A standing character's box, widened to reach a step ahead of it and behind.
constexpr Vec4 kDefaultMin{-0.3f, 0.0f, -0.3f, 1.0f};
constexpr Vec4 kDefaultMax{0.3f, 1.8f, 0.3f, 1.0f};
constexpr Vec4 kDefaultReach[2] = {{0.0f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.0f, -0.5f, 1.0f}};

}  // namespace

Vec4* GetEntityFootPoint(Vec4* out, const WorldEntity* entity) {
    *out = entity->transform.position;
    const uint64_t type = GetEntityTypeHash(entity);
    const Skeleton* skeleton = GetEntitySkeleton(entity);
    if (skeleton == nullptr) return out;
    SkeletonBounds bounds;
    Vec4 lo = kDefaultMin;
    Vec4 hi = kDefaultMax;
    if (GetSkeletonBounds(skeleton, &bounds) && bounds.valid != 0 && type != kFirstItemType) {
        lo = bounds.min;
        hi = bounds.max;
    } else {
        // Only z grows here, from -0.3..0.3 to -0.5..0.5; on x and y both points already lie
        // within the box.
        for (const Vec4& p : kDefaultReach) {
            lo = Vec4{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z), 1.0f};
            hi = Vec4{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z), 1.0f};
        }
    }
    const Transform world = GetSkeletonWorldTransform(skeleton);
    const Vec4 centre = Transform::TransformPoint(
        &world, Vec4{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f});
    float lowest = FLT_MAX;
    // Bits 0, 1 and 2 of corner pick the high x, y and z, so corner 5 is high x, low y, high z.
    // All eight are tried because under a tilted skeleton any of them can be the lowest.
    for (int32_t corner = 0; corner < 8; ++corner) {
        const Vec4 local{(corner & 1) != 0 ? hi.x : lo.x, (corner & 2) != 0 ? hi.y : lo.y,
                         (corner & 4) != 0 ? hi.z : lo.z, 1.0f};
        lowest = std::min(lowest, Transform::TransformPoint(&world, local).y);
    }
    *out = Vec4{centre.x, lowest, centre.z, 1.0f};
    return out;
}
