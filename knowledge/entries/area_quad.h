#pragma once

// A flat area: a corner and the two edges that leave it.

#include "engine/world/transform.h"

struct AreaQuad {
    Vec4 origin;
    Vec4 edgeA;
    Vec4 edgeB;

    // Whether `point` projects onto both edges within their lengths. An edge too short to
    // give a direction is measured along the way back from the point to the origin.
    static bool Contains(const AreaQuad* area, const Vec4& point);
    // Both edges drawn a little above the area, edge A red and edge B blue, with a marker of
    // each colour at the far corner.
    static void DebugDraw(const AreaQuad* area);
};
