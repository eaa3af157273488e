#pragma once

// The engine's motion state of a moving actor: the rate it moves at, its own test of whether
// the actor's activity should latch (raised by the engine's motion when it asks), and the two
// state tests scripts ask of it (both held by the engine's motion; clear until it sets them).

#include <cstdint>

struct MotionState {
    float rate = 0.0f;
    uint8_t latchRequested = 0;
    uint8_t stateA = 0;
    uint8_t stateB = 0;

    static float GetRate(const MotionState* state) { return state->rate; }
    static bool TestLatch(const MotionState* state) { return state->latchRequested != 0; }
    static bool TestA(const MotionState* state) { return state->stateA != 0; }
    static bool TestB(const MotionState* state, int32_t /*zero*/) { return state->stateB != 0; }
};
