#pragma once

// The clock service the frame steps read, registered for a benchmark's life on a fixed step.

#include "engine/core/game_time.h"
#include "engine/core/services.h"
#include "options/frame_state.h"

struct BenchClock {
    BenchClock() {
        state = FrameState::Construct(bytes);
        state->timeStep = GameTime{1} << 27;
        ServiceLocator::Register(kFrameStateServiceId, state, sizeof(FrameState));
    }
    ~BenchClock() {
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        state->~FrameState();
    }
    BenchClock(const BenchClock&) = delete;
    BenchClock& operator=(const BenchClock&) = delete;

    alignas(FrameState) unsigned char bytes[sizeof(FrameState)];
    FrameState* state;
};
