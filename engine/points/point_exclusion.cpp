/*
 * Stores spheres in one shared set, each operation taking the lock for itself: shared to count or
 * test, exclusive to add or clear. A count may be outdated once it is returned.
 */
#include "engine/points/point_exclusion.h"

namespace PointExclusion {

PointExclusionSet* GetSet() {
    static PointExclusionSet set;
    return &set;
}

int32_t Count(PointExclusionSet* set) {
    set->lock.LockShared();
    const int32_t count = set->count;
    set->lock.UnlockShared();
    return count;
}

bool Add(PointExclusionSet* set, const Vec4& centre, float radius) {
    set->lock.LockExclusive();
    // Checked under the exclusive lock, so two adders cannot claim the same slot.
    const bool added = set->count < PointExclusionSet::kCapacity;
    if (added) {
        set->centres[set->count] = centre;
        set->radii[set->count] = radius;
        ++set->count;
    }
    set->lock.UnlockExclusive();
    return added;
}

void Clear(PointExclusionSet* set) {
    set->lock.LockExclusive();
    set->count = 0;
    set->lock.UnlockExclusive();
}

bool Contains(PointExclusionSet* set, const Vec4& position, int32_t /*mode*/, float margin) {
    set->lock.LockShared();
    bool inside = false;
    for (int32_t i = 0; i < set->count && !inside; ++i) {
        // Radius 2 with margin 0.5 reaches 2.5, compared as 6.25; the surface itself counts as
        // inside.
        const float reach = set->radii[i] + margin;
        inside = DistanceSquared3(position, set->centres[i]) <= reach * reach;
    }
    set->lock.UnlockShared();
    return inside;
}

}  // namespace PointExclusion
