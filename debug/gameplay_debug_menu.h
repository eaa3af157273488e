#pragma once

// The gameplay developer menu's per-frame step on service 0, called by phase 7.

#include <cstdint>

class AppState;

namespace GameplayDebugMenu {
void FrameStep(AppState* state);
uint64_t FrameSteps();
}  // namespace GameplayDebugMenu
