#pragma once

// A runner state that only counts its ticks: the scheduler benchmarks time the pass around
// it, not the work of a state.

#include <cstdint>

#include "engine/tick/state_runner.h"

inline int64_t g_ticks = 0;

class CountingState : public RunnerState {
public:
    bool Tick() override {
        ++g_ticks;
        return true;
    }
};

inline constexpr StateDescriptor kCounting = MakeStateDescriptor<CountingState>("counting");
