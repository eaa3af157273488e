#pragma once

// The lighting devices' core object: its per-frame step in phase 5 and its sync in phase 7.

#include <atomic>
#include <cstdint>

#include "engine/sync/sync.h"

struct LightingCore {
    Mutex lock;
    std::atomic<uint64_t> frameSteps{0};
    std::atomic<uint64_t> syncs{0};
};
LightingCore* GetLightingCore();

namespace LightingDevices {
// Counts the frame under the core's mutex; the effects are updated in phase 7
// (DeviceOutputSet::UpdateAll).
void FrameStep(LightingCore* core);
// Hands the lighting state over to the lighting service.
void Sync(LightingCore* core);
}  // namespace LightingDevices
