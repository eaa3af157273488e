#pragma once

// Area volumes: boxes of the level that count the entities entering and leaving them. A
// reference names a volume by id (0 none), so a reference kept across frames never reaches
// freed memory.

#include <cstdint>

#include "engine/world/transform.h"

struct AreaVolumeRef {
    uint64_t id = 0;

    bool IsNone() const { return id == 0; }
};
inline bool operator==(const AreaVolumeRef& a, const AreaVolumeRef& b) {
    return a.id == b.id;
}
inline bool operator!=(const AreaVolumeRef& a, const AreaVolumeRef& b) {
    return a.id != b.id;
}

namespace AreaVolumes {

constexpr int32_t kCapacity = 64;

// Adds the box [minimum, maximum] under `id`; false for id 0, a known id or a full table.
bool Add(uint64_t id, const Vec4& minimum, const Vec4& maximum);
// The first volume, in the order they were added, whose box holds the point; none otherwise.
AreaVolumeRef FindAt(const Vec4& point);
// How many volumes hold the point.
int32_t CountAt(const Vec4& point);
// A member enters or leaves the named volume; a reference to no known volume counts nothing.
void Enter(AreaVolumeRef ref);
void Leave(AreaVolumeRef ref);
// The members inside now, and every enter and leave counted since the volume was added.
int32_t MemberCount(AreaVolumeRef ref);
int32_t EnterCount(AreaVolumeRef ref);
int32_t LeaveCount(AreaVolumeRef ref);
int32_t Count();
void Reset();

// The volume as a local box and its world transform: the box runs from minus to plus the half
// extents around the transform's position. False for a reference to no known volume.
bool GetBox(AreaVolumeRef ref, Transform* transform, Vec4* halfExtents);
// Whether the volume takes the point: true when the point lies within the box across the
// ground (x and z); its height is then moved into the box. False otherwise, the point kept.
bool ProjectPoint(AreaVolumeRef ref, Vec4* point);

}  // namespace AreaVolumes

// The area volume holding the point (none outside every volume).
inline AreaVolumeRef FindAreaVolumeAt(const Vec4& point) {
    return AreaVolumes::FindAt(point);
}
