/*
 * Tests a position against a flat list of spheres, stopping at the first that holds it; Add and
 * Contains leave the locking to their caller.
 */
#include "engine/spatial/restricted_areas.h"

bool RestrictedAreaSet::Add(const Vec4& centre, float radius) {
    if (count_ >= kCapacity) return false;
    areas_[count_++] = Area{centre, radius};
    return true;
}

bool RestrictedAreaSet::Contains(const Transform& transform) const {
    // Compares squares to spare a root; a point exactly on the sphere counts as inside.
    for (int32_t i = 0; i < count_; ++i)
        if (DistanceSquared3(transform.position, areas_[i].centre) <= areas_[i].radius * areas_[i].radius)
            return true;
    return false;
}

RestrictedAreaSet* GetRestrictedAreaSet() {
    static RestrictedAreaSet set;
    return &set;
}
