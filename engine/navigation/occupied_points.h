#pragma once

// The world's occupied points: positions that characters keep clear of when they choose where
// to stand, each with its own radius in w. One list under its own lock; readers copy it.

#include <cstdint>

#include "engine/world/transform.h"

namespace OccupiedPoints {

constexpr int32_t kCapacity = 128;

// False, adding nothing, once the list is full.
bool Add(const Vec4& pointWithRadius);
// Copies up to `capacity` points under the lock; answers how many.
int32_t Copy(Vec4* out, int32_t capacity);
void Reset();

}  // namespace OccupiedPoints
