#pragma once

// The free space around a place on the walkable surface: how far the surface reaches from it
// in eight directions across, within a radius.

#include "engine/world/location_ref.h"

namespace NavSpace {

// A place with less than this share of the radius free around it is blocked.
constexpr float kBlockedShare = 0.25f;

// *outClearance := the smallest share (0 to 1) of the radius the surface carries a straight
// move from the location in any of eight directions; true (blocked) when it is below
// kBlockedShare. A location off the surface cannot be probed: clearance 1, not blocked.
bool Probe(const LocationRef& at, float radius, float* outClearance);

}  // namespace NavSpace
