#pragma once

// The main loop, the stop and the orderly shutdown. AppRun runs MainLoop as a job and polls
// it from the main thread; MainLoop runs one frame per iteration until quit is requested
// and throttles itself while the game stays idle.

#include <atomic>
#include <cstdint>

#include "engine/core/phase_result.h"

// Seconds of uninterrupted idleness before the loop starts to throttle.
constexpr float kIdleThresholdSeconds = 30.0f;
// The engine state key during which the loop never throttles.
constexpr uint64_t kNoThrottleStateKey = 0x75d92e1358c33a2aull;

struct MainLoopState {
    uint64_t startTicks = 0;
    std::atomic<uint8_t> running{0};
    std::atomic<uint8_t> countdownSwitch{0};
    int64_t countdownCounter = -1;
    uint8_t countdownReached = 0;
    std::atomic<int32_t> fenceWaitSetting{0};
    uint64_t idleSinceTicks = 0;
    std::atomic<uint8_t> idleFlag{0};
};

MainLoopState& GetMainLoopState();
void ResetMainLoopState();

PhaseResult* AppRun(PhaseResult* out);
// Job entry; its argument is 0.
void MainLoop(uint64_t argument);
PhaseResult* AppStop(PhaseResult* out);
PhaseResult* AppShutdown(PhaseResult* out);

// Set once the shutdown has begun.
bool IsShuttingDown();
