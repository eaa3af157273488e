#pragma once

// Game time: 64-bit 32.32 fixed-point seconds (3000 s is 0xbb800000000), the type every
// clock, stamp and duration of the game uses, with the reserved "never" stamp.

#include <cstdint>

using GameTime = int64_t;

constexpr GameTime kTimeUnitsPerSecond = GameTime{1} << 32;

// Stands for "no time yet". Far enough below any clock value that now minus it can never
// overflow 64 bits.
constexpr GameTime kNeverTime = INT64_MIN / 2;
// The clock's "no time set" and the empty duration.
constexpr GameTime kZeroTime = 0;
constexpr GameTime kZeroDuration = 0;
// A stamp below this counts as not set, whichever unset value it holds.
constexpr GameTime kNeverThreshold = INT64_MIN / 4;
// A time the clock never reaches (an expiry that never comes); a stamp minus now cannot
// overflow either.
constexpr GameTime kFarFuture = INT64_MAX / 2;

// Truncates toward zero, as every seconds-to-time conversion of the game does.
constexpr GameTime SecondsToTime(double seconds) {
    return static_cast<GameTime>(seconds * static_cast<double>(kTimeUnitsPerSecond));
}

constexpr double TimeToSeconds(GameTime time) {
    return static_cast<double>(time) / static_cast<double>(kTimeUnitsPerSecond);
}

// Whole seconds, exactly.
constexpr GameTime SecondsToWorldTime(int64_t seconds) {
    return seconds << 32;
}
