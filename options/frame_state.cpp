#include "options/frame_state.h"

#include <new>

#include "engine/memory/memory.h"
#include "engine/core/services.h"

StopwatchRef StopwatchRefs[kStopwatchCount] = {};

bool FrameValueSlot::Set(uint64_t key, uint64_t value) {
    for (int32_t i = 0; i < count; ++i) {
        if (keys[i] != key) continue;
        values[i] = value;
        return true;
    }
    if (count >= kCapacity) return false;
    keys[count] = key;
    values[count] = value;
    ++count;
    return true;
}

uint64_t FrameValueSlot::Get(uint64_t key, uint64_t fallback) const {
    for (int32_t i = 0; i < count; ++i) {
        if (keys[i] == key) return values[i];
    }
    return fallback;
}

FrameState* FrameState::Construct(void* block) {
    if (block == nullptr) return nullptr;
    return new (block) FrameState();
}

namespace {
constexpr size_t kFrameStateAlignment = 16384;
}  // namespace

FrameState* FrameState::Create(const HeapTag* tag) {
    return Construct(MemAllocTaggedAligned(sizeof(FrameState), tag, kFrameStateAlignment));
}

void FrameState::Destroy(FrameState* state, const HeapTag* tag) {
    if (state == nullptr) return;
    state->~FrameState();
    MemFreeTagged(state, sizeof(FrameState), tag, kFrameStateAlignment);
}

void FrameState::Start(FrameState* state) {
    state->started = 1;
}

void FrameState::SetPaused(bool on) {
    paused = on ? 1 : 0;
}

void FrameState::UpdateScaled(float realSeconds) {
    realTimeStep = SecondsToTime(realSeconds);
    realTime += realTimeStep;
    for (ClockTimer& timer : timers) {
        if (timer.runningCount > 0) timer.currentTime += realTimeStep;
    }
    if (paused != 0) {
        frameStepSeconds = 0.0f;
        timeStep = 0;
        return;
    }
    frameStepSeconds = realSeconds * timeScale;
    timeStep = SecondsToTime(frameStepSeconds);
    time += timeStep;
}

FrameState* GetFrameState() {
    return ServiceLocator::GetAs<FrameState>(kFrameStateServiceId);
}

GameTime GetFrameTime() {
    const FrameState* clock = GetFrameState();
    return clock == nullptr ? 0 : clock->time;
}

void ResetClockTimers() {
    FrameState* state = GetFrameState();
    for (int32_t i = 0; i < kStopwatchCount; ++i) {
        if (state != nullptr) state->timers[kStopwatchTimerFirst + i] = ClockTimer{};
        StopwatchRefs[i] = StopwatchRef{};
    }
}
