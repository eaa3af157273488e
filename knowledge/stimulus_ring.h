#pragma once

// The global stimulus ring's entry points the game build hands to the engine.

#include <cstdint>

namespace StimulusRing {
// Service 11's first handler: posts a stimulus at a position.
void PostAtPosition(void* context);
// Answers a stimulus query (0: nothing known at the position).
uint8_t Query(uint64_t key, const float* position, void* out);
int32_t PostedCount();
}  // namespace StimulusRing
