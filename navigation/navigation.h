#pragma once

// The navigation subsystem's per-frame steps that the frame and the world run.

#include <cstdint>

namespace Navigation {

// Once per phase 2, run by the world.
void FrameStep();
uint64_t FrameStepCount();

}  // namespace Navigation
