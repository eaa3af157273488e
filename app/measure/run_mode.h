#pragma once

// The measurement run's per-frame step, called by the frame job before the frame's phases:
// enters the mode on a request, waits for the game to be ready and settle, counts delays
// down and runs script commands, one a frame (all at once while resuming).

#include <cstdint>

#include "engine/core/game_time.h"

class MeasurementRun;
class AppState;

// Longest wait for readiness before the run gives up waiting and goes on: 20 hours.
constexpr GameTime kRunReadyTimeout = 0x1194000000000;
// Statistics collected after the game has settled, before the next command: 600 s.
constexpr GameTime kRunSettleDelay = 0x25800000000;
// Frames the game must stay ready before it counts as settled.
constexpr int64_t kRunSettleFrames = 30;

void UpdateMeasurementMode();

// Why the game is not ready for a command: null when it is; "" when the engine blocks
// without a reason.
const char* RunNotReadyReason();

// The run's name from the calendar time, cut to the name field.
void FormatRunName(char* out, uint32_t seconds);

// The run-start overrides of engine, service-0 and memory options.
void ApplyRunStartOverrides(AppState* state);

// Empties the frame-statistics rings a run report averages.
void EmptyRunStatisticsRings();

// Counts for the end-of-run summary.
struct RunModeCounts {
    int64_t steps;
    int64_t runsStarted;
    int64_t runsEnded;
    int64_t commands;
    int64_t timeouts;
};
RunModeCounts GetRunModeCounts();
// Called first in every step, on the step's thread: tests of the whole program set the
// developer's requests through it, as the menu would.
using RunModeHook = void (*)();
void SetRunModeHookForTests(RunModeHook hook);
void ResetRunModeCounts();
