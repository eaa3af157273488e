#pragma once

// A transform's axes as three debug lines from its position, each `size` long, in one colour.

#include <cstdint>

#include "engine/world/transform.h"

namespace DebugDraw {
void DrawAxes(const Transform& transform, uint32_t colour, float size);
}  // namespace DebugDraw
