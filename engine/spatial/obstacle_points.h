#pragma once

// The global list of obstacle points: places something stands in the way, each a position
// with its radius in the fourth lane. Walkers copy it under its lock before steering around.

#include <cstdint>

#include "engine/world/transform.h"

namespace ObstaclePoints {

constexpr int32_t kCapacity = 64;

// False when the list is full.
bool Add(const Vec4& point);
void Clear();
// Copies up to `capacity` points under the list's lock, in the order they were added;
// returns how many it wrote.
int32_t Copy(Vec4* out, int32_t capacity);

}  // namespace ObstaclePoints
