#pragma once

// The slab clip of a line against an axis-aligned box, shared by every box test of the spatial
// stand-ins (ray casts, swept spheres, segment crossings), so they agree on the edge cases.

#include <cstdint>

#include "engine/world/transform.h"

namespace BoxClip {

// Where the line start + t * delta meets the box's slabs: `enter` is the largest slab entry with
// its axis and the sign of the face's outward normal, `leave` the smallest slab exit. Neither is
// clamped to the segment; `enterAxis` is -1 when the line runs parallel to every slab.
struct Clip {
    float enter;
    float leave;
    int32_t enterAxis;
    float enterSign;
};

// The x, y or z of a vector by axis index (0, 1 or 2).
inline float AxisOf(const Vec4& v, int32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// False when the line runs parallel to a slab outside it; else fills the clip.
bool ClipLine(const Vec4& low, const Vec4& high, const Vec4& start, const Vec4& delta, Clip* clip);

// True when some part of the segment start .. start + delta lies in the box.
bool SegmentMeets(const Vec4& low, const Vec4& high, const Vec4& start, const Vec4& delta);

// True when the segment enters the box through a face at a fraction in (0, 1] (or [0, 1] with
// `touchCounts`); a segment that starts inside never enters. Gives the fraction and the face's
// outward normal.
bool SegmentEnters(const Vec4& low, const Vec4& high, const Vec4& start, const Vec4& delta, bool touchCounts,
                   float* fraction, Vec4* normal);

}  // namespace BoxClip
