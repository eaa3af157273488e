#pragma once

// The level's path network: paths filed with the id of the object that owns each, and the
// query for the path point nearest to a position.

#include <cstdint>

#include "engine/navigation/nav_path.h"

struct NearestPathPoint {
    const NavPath* path = nullptr;
    uint64_t ownerId = 0;
    float parameter = 0.0f;  // the length along the path to the point
    Vec4 point{};
    float distance = 0.0f;  // from the asked position to the point
};

namespace PathNetwork {
constexpr int32_t kCapacity = 64;
// Files the path (kept alive by the caller) under its owner's id; false when the network is full.
bool Register(uint64_t ownerId, const NavPath* path);
void Reset();
}  // namespace PathNetwork

// The point of a usable filed path nearest to `position`; false when no path is filed.
bool FindNearestPath(const Vec4& position, NearestPathPoint* out);
// The point of the path at the length along it.
Vec4 EvaluatePath(const NavPath* path, float parameter);
