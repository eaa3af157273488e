#pragma once

// Named sets of box volumes: zones that gameplay asks whether a point lies in, or a segment
// crosses. A set is keyed by its name hash; the world fills the sets and tests empty them.

#include <cstdint>

#include "engine/world/transform.h"

struct VolumeBox {
    Vec4 minimum;
    Vec4 maximum;
};

namespace VolumeSets {

constexpr int32_t kCapacity = 256;

// False when every place is taken.
bool Add(uint64_t set, const VolumeBox& box);
void Reset();

// How many volumes of the set hold the point (the faces count as inside).
int32_t CountContaining(uint64_t set, const Vec4& point);
// Up to `capacity` volumes of the set that hold the point, in the order they were added;
// answers how many were written.
int32_t CollectOverlapping(uint64_t set, const Vec4& point, const VolumeBox** out, int32_t capacity);
// The volume of the set nearest the point (one that holds it is at distance 0); null for an
// empty set.
const VolumeBox* FindNearest(uint64_t set, const Vec4& point);
// The segment from a to b crosses or touches a volume of the set.
bool SegmentCrosses(uint64_t set, const Vec4& a, const Vec4& b);

}  // namespace VolumeSets

// The names gameplay calls them by.
inline bool TestSegmentAgainstVolumeSet(uint64_t set, const Vec4& a, const Vec4& b) {
    return VolumeSets::SegmentCrosses(set, a, b);
}
inline int32_t CollectOverlappingVolumes(uint64_t set, const Vec4& point, const VolumeBox** out,
                                         int32_t capacity) {
    return VolumeSets::CollectOverlapping(set, point, out, capacity);
}
inline const VolumeBox* FindNearestVolume(uint64_t set, const Vec4& point) {
    return VolumeSets::FindNearest(set, point);
}
