#pragma once

// The clock and frame state (service 1): frame counters, the game clock in 32.32 fixed-point
// seconds with its step and time scale, an unscaled second clock, the phase word the frame
// announces, and the per-frame settings the frame loop reads.

#include <cstdint>

#include "engine/core/game_time.h"

struct HeapTag;

constexpr int32_t kFrameStateServiceId = 1;

// A record of named values that the frame binds each frame (four keys per slot).
struct FrameValueSlot {
    static constexpr int32_t kCapacity = 8;

    // Replaces the value of `key` or adds it; false when the slot is full.
    bool Set(uint64_t key, uint64_t value);
    // The value of `key`, or `fallback` when the slot has none.
    uint64_t Get(uint64_t key, uint64_t fallback) const;

    int32_t count;
    uint64_t keys[kCapacity];
    uint64_t values[kCapacity];
};

// A timer of the clock service: running while its running count is above 0.
struct ClockTimer {
    int32_t runningCount;
    GameTime currentTime;
};

constexpr int32_t kFrameValueSlotCount = 6;
constexpr int32_t kClockTimerCount = 10;
// The two developer stopwatches are timers 8 and 9.
constexpr int32_t kStopwatchTimerFirst = 8;
constexpr int32_t kStopwatchCount = 2;

class FrameState {
public:
    // Builds the service in `block` (sizeof(FrameState) bytes) with its start values.
    static FrameState* Construct(void* block);
    // Makes the service from the tagged heap, 16,384-byte aligned; null when out of memory.
    static FrameState* Create(const HeapTag* tag);
    // Ends a state made by Create with the same tag.
    static void Destroy(FrameState* state, const HeapTag* tag);

    // Advances the clocks by one frame of `realSeconds`: the second clock by the real step,
    // the game clock by the step times timeScale, or by nothing while paused.
    void UpdateScaled(float realSeconds);
    void SetPaused(bool paused);
    // The game build starts the clock service once every other service is there.
    static void Start(FrameState* state);

    int32_t phaseWord = 0;  // 0, 2, 3, 4, 5, 6, 7, 8 through the frame; 1 is never written
    uint64_t frameCounter = 0;
    uint64_t steppedFrameCounter = 0;  // counts only frames whose game step is not zero
    float frameStepSeconds = 0.0f;     // game step of the frame; 0 while paused
    GameTime timeStep = 0;             // game step of the frame, 32.32
    GameTime time = 0;                 // game clock
    float timeScale = 1.0f;
    GameTime realTimeStep = 0;
    GameTime realTime = 0;
    uint64_t referenceTimeSource = 0;
    uint8_t paused = 0;
    uint8_t snapFrameEnd = 0;
    uint8_t rateLimitOn = 0;
    uint8_t modeByte = 0;
    float rateLimit = 60.0f;  // frames per second
    uint64_t debugFlagWord = 0;
    FrameValueSlot valueSlots[kFrameValueSlotCount] = {};
    int32_t alternateSlotValues = 0;
    void* engineObject = nullptr;  // null when absent
    void* slotPointerA = nullptr;  // handed to service 11 at start-up
    void* slotPointerB = nullptr;
    uint32_t pickInput = 0;  // bit 1: a pick click
    int32_t clickValue = 0;
    float viewScaleX = 1.0f;  // pointer to view coordinates
    float viewScaleY = 1.0f;
    int32_t textVariantMode = 0;
    ClockTimer timers[kClockTimerCount] = {};
    uint8_t started = 0;
    GameTime sessionTime = 0;  // the networked session's clock; event records stamp it
};

// Service 1, or null before start-up made it.
FrameState* GetFrameState();
// Service 1's clock time; 0 before start-up made it.
GameTime GetFrameTime();

// Process-wide companions of the stopwatch timers: a show flag and a lap reference each.
struct StopwatchRef {
    uint8_t show;
    GameTime reference;
};
extern StopwatchRef StopwatchRefs[kStopwatchCount];

// Resets the stopwatch timers of service 1 (when it exists) and clears their references.
void ResetClockTimers();
