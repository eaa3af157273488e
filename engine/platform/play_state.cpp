/*
 * Holds the pause and platform bytes as plain globals, with an atomic count of transition
 * pre-steps.
 */
#include "engine/platform/play_state.h"

#include <atomic>

uint8_t StoreOverlayFlag = 0;
uint8_t StoreSecondPlatformFlag = 0;
uint8_t StoreThirdPlatformFlag = 0;
uint8_t PlatformPauseFlag = 0;
uint8_t PauseEnableFlag = 1;
uint8_t AppInactiveFlag = 0;

namespace {
std::atomic<int32_t> g_preSteps{0};
}

void RunTransitionPreStep() {
    g_preSteps.fetch_add(1);
}

int32_t GetTransitionPreSteps() {
    return g_preSteps.load();
}

// Repeats the initialisers above, so keep both in step; PauseEnableFlag is the one byte that
// starts at 1.
void ResetPlayState() {
    StoreOverlayFlag = 0;
    StoreSecondPlatformFlag = 0;
    StoreThirdPlatformFlag = 0;
    PlatformPauseFlag = 0;
    PauseEnableFlag = 1;
    AppInactiveFlag = 0;
    g_preSteps.store(0);
}
