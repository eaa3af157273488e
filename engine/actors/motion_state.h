#pragma once

// The engine's motion state of a moving actor: the rate it moves at, and its own test of
// whether the actor's activity should latch (raised by the engine's motion when it asks).

#include <cstdint>

struct MotionState {
    float rate = 0.0f;
    uint8_t latchRequested = 0;

    static float GetRate(const MotionState* state) { return state->rate; }
    static bool TestLatch(const MotionState* state) { return state->latchRequested != 0; }
};
