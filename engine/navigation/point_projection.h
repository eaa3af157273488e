#pragma once

// Points projected for a character: the point itself and where it meets the navigation
// surface, and whether such a point is one the character can use as a goal.

#include <cstdint>

#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

class WorldEntity;

// The point as asked (w 1) and its place on the surface (kNoPosition when no surface lies
// under it).
struct ProjectedPoint {
    Vec4 position;
    Vec4 surface = kNoPosition;
};

namespace Navigation {

// Mode 1 drops the point onto the surface under it; other modes keep the point as it is.
constexpr int32_t kProjectOntoSurface = 1;

ProjectedPoint* ProjectPointForCharacter(const WorldEntity* character, ProjectedPoint* out, const Vec4& point,
                                         int32_t mode);
// True when the point has a place on the surface no further than `tolerance` (metres, across
// the height) from where it was asked.
bool IsPointUsable(const WorldEntity* character, const ProjectedPoint* point, float tolerance);

}  // namespace Navigation
