#pragma once

// What the application shell calls of the platform services: the achievement tracker's
// start-up, per-frame step and shutdown, the lighting devices' debug drawing and the developer
// pages of the statistics counters. Each object here is completed by its own unit; the shell
// relies only on these calls.

#include <cstdint>

class AchievementTracker {
public:
    // Refreshes the achievement state from the store platform (start-up calls it twice).
    static void Init(AchievementTracker* tracker);
    // The profile's busy byte; start-up sleeps 30 ms while it is set.
    static uint8_t IsProfileBusy(const AchievementTracker* tracker);
    static void Shutdown(AchievementTracker* tracker);
    // Once per frame, from frame phase 7.
    static void FrameStep(AchievementTracker* tracker);

    uint8_t profileBusy = 0;
    uint8_t started = 0;
    int32_t initCount = 0;
};

AchievementTracker* GetAchievementTracker();

namespace LightingDevices {
// Nothing to draw for the lighting devices.
void DrawDebug(void* lightingCore, void* textTarget);
}  // namespace LightingDevices

namespace StatCounters {
// The statistics counters have no developer pages of their own.
void DebugPageA(void* statistics, void* textTarget);
void DebugPageB(void* statistics, void* textTarget);
}  // namespace StatCounters
