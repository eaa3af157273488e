#pragma once

// The nearest placed interaction point of one kind.

#include <cstdint>

#include "engine/interaction/interaction.h"

namespace InteractionPoints {
// The placed point of `kind` nearest `around` within `radius` (the lower id on a tie): its id,
// with its record in *out; kNoPoint, and *out untouched, when none lies that near.
uint16_t FindNearestOfKind(uint8_t kind, const Vec4& around, float radius, InteractionRecord* out);
}  // namespace InteractionPoints
