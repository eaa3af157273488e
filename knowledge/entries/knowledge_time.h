#pragma once

// The reserved times and conversions that knowledge code shares. Every reserved time lies far
// enough from any clock value that "now minus it" and "it minus now" can never overflow.

#include <cstdint>

#include "engine/core/game_time.h"

// A stamp that was never set: below every valid time.
constexpr GameTime kInvalidTime = kNeverTime;
// The lowest valid time: a stamp before it counts as never set.
constexpr GameTime kEarliestValidTime = kNeverThreshold;
// The answer of a time query that has no end: above every time.
constexpr GameTime kFarFutureTime = kFarFuture;

// The clock record's elapsed time to seconds, and settings seconds to clock units; they agree
// with the 32.32 engine clock.
constexpr double kClockToSeconds = 1.0 / static_cast<double>(kTimeUnitsPerSecond);
constexpr double kSecondsToClock = static_cast<double>(kTimeUnitsPerSecond);

constexpr GameTime Later(GameTime a, GameTime b) {
    return a > b ? a : b;
}
