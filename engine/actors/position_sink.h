#pragma once

// The engine's position sink: where each character's late update hands its world position.
// Headless it keeps the last position handed to it and how many it took.

#include <cstdint>

#include "engine/world/transform.h"

namespace PositionSink {
void Submit(const Vec4& position);
Vec4 GetLast();
uint64_t GetCount();
void Reset();
}  // namespace PositionSink
