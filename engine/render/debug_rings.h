#pragma once

// Rings in the debug drawing, beside its lines, spheres and texts: recorded for the frame and
// emptied with them by DebugDraw::Clear.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

// A horizontal ring (in the x-z plane) around its centre.
struct DebugRing {
    Vec4 centre;
    float radius;
    uint32_t colour;
};

namespace DebugDraw {

void Ring(const Vec4& centre, float radius, uint32_t colour);
size_t RingCount();
// A copy of the recorded ring; an index at or beyond the count gives a zeroed ring.
DebugRing RingAt(size_t index);

}  // namespace DebugDraw
