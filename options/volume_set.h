#pragma once

// The global set of volumes the move sequences keep clear of: spheres, tested against the
// capsule a segment sweeps.

#include <cstdint>

#include "engine/world/transform.h"

struct VolumeSphere {
    Vec4 centre;
    float radius = 0.0f;
};

struct VolumeSet {
    static constexpr int32_t kCapacity = 32;
    VolumeSphere spheres[kCapacity];
    int32_t count = 0;

    // False when the set is full.
    static bool Add(VolumeSet* set, const VolumeSphere& sphere);
    static VolumeSet* Global();
};

// True when the capsule from p to q widened by margin meets a volume of the set; the first one
// met goes to outSphere and the nearest point of the segment to outHit.
bool TestSegmentAgainstVolumeSet(const VolumeSet* set, const Vec4& p, const Vec4& q, float margin,
                                 Vec4* outHit, VolumeSphere* outSphere);
