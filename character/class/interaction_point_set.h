#pragma once

#include <cstdint>

// The interaction points' candidate sets: one bit per point of the 8640-point table.
namespace InteractionPointSet {
constexpr int32_t kPointCount = 8640;
constexpr int32_t kWordCount = kPointCount / 64;
}  // namespace InteractionPointSet
