/*
 * Keeps a fixed-size list of spheres and finds the first, in insertion order, that a widened
 * segment touches, which need not be the nearest to p.
 */
#include "options/volume_set.h"

#include <algorithm>

bool VolumeSet::Add(VolumeSet* set, const VolumeSphere& sphere) {
    if (set->count >= kCapacity) return false;
    set->spheres[set->count++] = sphere;
    return true;
}

VolumeSet* VolumeSet::Global() {
    static VolumeSet set;
    return &set;
}

bool TestSegmentAgainstVolumeSet(const VolumeSet* set, const Vec4& p, const Vec4& q, float margin,
                                 Vec4* outHit, VolumeSphere* outSphere) {
    if (set == nullptr) return false;
    const Vec4 d = q - p;
    const float lengthSq = Dot3(d, d);
    for (int32_t i = 0; i < set->count; ++i) {
        const VolumeSphere& sphere = set->spheres[i];
        // From (0,0,0) to (10,0,0) with a centre at (4,3,0), t is 40/100 = 0.4. A zero-length
        // segment keeps t at 0, which avoids dividing by zero.
        const float t =
            lengthSq > 0.0f ? std::clamp(Dot3(sphere.centre - p, d) / lengthSq, 0.0f, 1.0f) : 0.0f;
        const Vec4 nearest = p + d * t;
        const float reach = sphere.radius + margin;
        if (DistanceSquared3(nearest, sphere.centre) > reach * reach) continue;
        if (outHit != nullptr) *outHit = nearest;
        if (outSphere != nullptr) *outSphere = sphere;
        return true;
    }
    return false;
}
