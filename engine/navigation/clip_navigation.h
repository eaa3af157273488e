#pragma once

// What a short movement clip needs of the navigation surface: whether its root motion, played
// from a transform, stays on the surface; whether a straight line between two points is
// walkable; and the point of a path a given distance on from a reference point.

#include <cstdint>

#include "engine/animation/anim_clip.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_region.h"

namespace ClipNavigation {
// True when the clip's root, played from `start` to its end, stays on the surface of the
// region (a ray along the surface reaches the end); false without a clip or a surface there.
bool FitsNavigation(uint32_t rigId, const AnimClip* clip, const Transform& start, const NavRegion* region);
// True when the straight line from `from` to `to` is walkable on the surface.
bool IsStraightPathClear(const Vec4& from, const Vec4& to);
// The probe of the segment from a to b in the region: 0 when it is clear, else the ray's code.
int32_t ProbeSegment(const NavRegion* region, const Vec4& a, const Vec4& b);
// *out := the world point `distance` along the path (its points in `frame`, the owner's) from
// the point of the path nearest `reference`; the index of the path point the answer follows,
// or -1 when the path is not that long.
int32_t FindPointAtDistance(const Locomotion::Path& path, const Transform& frame, const Vec4& reference,
                            float distance, Vec4* out);
}  // namespace ClipNavigation
