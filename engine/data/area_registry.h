#pragma once

// Service 6's named areas: boxes registered under a 64-bit key, with a containment test that
// also gives the closest point of the area. The areas are not copied: a registered area stays
// where it is until it is unregistered.

#include <cstdint>

#include "engine/world/transform.h"

struct NamedArea {
    Vec4 centre;
    Vec4 halfExtents;  // along x, y and z, each at least 0
};

namespace DataService {

void RegisterArea(uint64_t key, const NamedArea* area);
void UnregisterArea(uint64_t key);
// Null when no area has the key.
const NamedArea* FindArea(uint64_t key);
// True when the point lies in the box; *closest is the box point nearest to it either way.
bool AreaContains(const NamedArea* area, const Vec4& point, Vec4* closest);
void ResetAreas();

}  // namespace DataService
