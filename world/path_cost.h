#pragma once

// The cost of one path step for the engine's path search: the step's length plus a penalty
// for every obstacle circle that the step's line crosses.

#include <cstdint>

#include "engine/world/transform.h"

// What the path search hands the handler: the obstacle circles of the search.
struct PathCostContext {
    uint32_t obstacleCount;
    const Vec4* centres;
};

constexpr float kPathObstacleRadius = 0.5f;
constexpr float kPathObstaclePenalty = 4.0f;

// The name hash the handler is registered under with the engine's named-handler registry.
constexpr uint64_t kPathCostHandlerKey = 0xed704109b89e4e5aull;

float ComputePathCost(const PathCostContext* context, const Vec4* from, const Vec4* to);
