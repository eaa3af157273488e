#pragma once

// Questions movement asks of the navigation surface along a way: the least surface kind it
// crosses, and whether a straight motion stays on the surface.

#include <cstdint>

#include "engine/world/transform.h"

struct NavPolygon;

namespace Navigation {

// The smallest polygon kind met along the points (a polyline of `count` points), walked up
// to `reach` from its first point and sampled at most kSampleStep apart; starts from the
// plain kind, so a way off the surface (or an empty one) answers it.
constexpr float kSampleStep = 0.25f;
uint8_t QueryKindAlongPath(const Vec4* points, int32_t count, float reach);
// True when the straight motion from `from` by `offset` keeps every sampled point over a
// polygon of the surface.
bool CheckClipPath(const Vec4& from, const Vec4& offset);

// Bit of a polygon's flags: a crossing (a gap, a low rail) that an agent passes only when its
// area mask lets it.
constexpr uint8_t kPassThroughFlag = 0x20;
// Where a segment probe over the surface stopped: the first sampled point off the surface
// (no polygon) or over a pass-through polygon.
struct SurfaceProbeHit {
    Vec4 point;
    const NavPolygon* polygon = nullptr;
};
// Walks the segment kSampleStep apart: true, with the hit, at the first stop; false when the
// whole segment runs over plain surface.
bool ProbeSegment(const Vec4& from, const Vec4& to, SurfaceProbeHit* hit);
// An agent of the area mask may cross the polygon: it is a pass-through one sharing an area
// bit with the mask.
bool AcceptsCrossing(uint16_t areaMask, const NavPolygon* polygon);

}  // namespace Navigation
