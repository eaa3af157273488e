#pragma once

// Path distances on the navigation layer. A caller prepares the location it measures from,
// asks for distances to query points and releases the context. The stand-in answers the
// distances level data (and tests) file for a location and a destination, else the straight
// distance from a prepared location; a location never prepared reaches nothing.

#include <cfloat>
#include <cstdint>

#include "engine/navigation/nav_location.h"
#include "engine/world/transform.h"

// The path distance of a destination no path reaches.
constexpr float kUnreachablePathDistance = FLT_MAX;

// A destination: a position and the nav location that holds it (empty when none).
struct NavPoint {
    Vec4 position;
    NavLocationHandle location;

    static NavPoint Make(const Vec4& position, NavLocationHandle location) {
        return NavPoint{position, location};
    }
    // out := the point brought to the surface's height when it lies over a node within
    // `tolerance` of that height, else the point; returns out.
    static Vec4* Settle(Vec4* out, const Vec4& point, float tolerance);
};

namespace NavQuery {

struct Context;
Context* Global();

// Places the location `locationId` at `probe`: true when the probe is a position (not the
// no-position vector), false when the location stays where it was.
bool PrepareLocation(Context* context, uint64_t locationId, const Vec4& probe, int32_t zero);
// The path distance from the location to the destination, or kUnreachablePathDistance; *reached
// is cleared when the path found stops short of the destination.
float PathDistance(Context* context, uint64_t fromLocationId, const NavPoint& to, uint8_t* reached);
// Ends a round of measures from the location (it stays prepared for later ones): its prepared
// position, or `invalid` when it has none.
Vec4 Release(Context* context, uint64_t locationId, const Vec4& invalid);

// Files the path distance from a location to a destination position (exact position match);
// kUnreachablePathDistance marks the destination unreachable from it.
void SetPathDistance(Context* context, uint64_t fromLocationId, const Vec4& to, float distance,
                     bool reached = true);
void Reset(Context* context);

}  // namespace NavQuery
