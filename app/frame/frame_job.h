#pragma once

// One frame of the game, run by the main loop as a job on the engine's record of the frame
// being made: the frame begin, the phases in their fixed order under service 1's phase word,
// the diagnostic sweep and the frame end with its pacing and the paged-heap turnover.

#include <cstdint>

#include "app/frame/float_ring.h"
#include "engine/sync/sync.h"

// Job entry; the argument is the address of the frame's FrameRecord.
void FrameJob(uint64_t frameRecord);
void FrameBegin(float x);
void FrameEnd();
// Job entry: the late engine work and device steps moved off phase 4.
void FrameAsyncJob(uint64_t argument);

// Ticks to float seconds, split into whole seconds and the remainder so that large tick
// counts keep their precision.
float TicksToSeconds(uint64_t ticks);

// The developer input that starts the diagnostic sweep, tested in service 1's first value slot.
constexpr uint64_t kSweepInputKey = 0x45e7aab5d6bab4ff;
constexpr int64_t kSweepStepFrames = 300;
constexpr int64_t kSweepLastStep = 12;

// The frame limiter's units (seconds per frame at 1), the target used while the limiter is
// off, and the unit of the frame-time totals (milliseconds).
constexpr float kFrameLimiterUnit = 1.0f;
constexpr double kFrameLimiterUnitD = 1.0;
constexpr float kDefaultFrameTarget = 1.0f / 30.0f;
constexpr float kFrameTimeUnitFactor = 1000.0f;
// The latency wait's window is (unit + budget) frames of 60 Hz; the margin is in milliseconds.
constexpr float kLatencyFrameFactor = 1.0f / 60.0f;
constexpr float kLatencyMarginFactor = 0.001f;
// Service 1's 32.32 frame step to float seconds.
constexpr float kTimeStepToSeconds = 1.0f / 4294967296.0f;
constexpr float kCostFactor = 1000.0f;

// The heaps turned over at every frame end.
constexpr int32_t kPagedFrameHeaps[3] = {18, 19, 20};

struct FrameLoopGlobals {
    uint8_t inFrame;
    uint64_t frameEndTicks;
    uint64_t prevFrameEndTicks;
    float frameSeconds;
    uint64_t referenceTime;
    int32_t pendingViewRequest;  // negative: none
    int32_t lastSettingsGeneration;
    uint32_t frameTimeTotal;
    uint32_t runningFrameTimeTotal;
    uint8_t sweepActive;
    int64_t sweepStep;
    int64_t sweepFramesLeft;
    int64_t latencyWaits;  // frames whose latency wait ran
    int64_t rateCapSpins;  // frames whose rate cap spun at least once
};
FrameLoopGlobals& GetFrameLoopGlobals();

// The phase words and run flags of the phases of the last frame, in the order written.
struct FramePhaseTrace {
    static constexpr int32_t kCapacity = 16;

    int32_t count;
    int32_t phaseWords[kCapacity];
    uint32_t runFlags[kCapacity];  // 0 for a phase called directly on the frame job's thread
};
const FramePhaseTrace& GetFramePhaseTrace();

// The frame-time and cost series that the frame end appends to, under the statistics lock.
constexpr int32_t kFrameSeriesCapacity = 256;
FloatRing* GetFrameSeriesA();
FloatRing* GetCostSeriesA();
Mutex* GetStatisticsLock();

// The engine's settings generation; a change shows in the next frame's settingsChanged.
void BumpSettingsGeneration();
// The view request the next frame hands to the engine (negative: none).
void SetPendingViewRequest(int32_t request);
int32_t GetLastHandedViewRequest();

// The frame loop's globals, trace and series back to their start values.
void ResetFrameLoop();
// Every frame measures `seconds` (0: its ticks again); reset by ResetFrameLoop.
void SetFixedFrameSecondsForTests(float seconds);
// The run's tick count. A run with a fixed frame step runs on its simulated clock: the ticks of
// the unscaled seconds its frames have stepped so far (0 before the first frame), the same in
// every run; any other run reads the real tick count.
uint64_t RunTickCount();
