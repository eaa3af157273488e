#pragma once

#include <cstdint>

// The result of every start-up and run phase: a code of 0 or below goes on, above 0
// is a failure whose value says why. The detail travels unchanged through phases that
// forward another phase's result.
struct PhaseResult {
    int32_t code = 0;
    void* detail = nullptr;
};

inline bool PhaseSucceeded(const PhaseResult& result) {
    return result.code <= 0;
}
