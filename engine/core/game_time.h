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

// The same span as the timing tables write it: N whole clock units of one second.
constexpr GameTime Units(int64_t n) {
    return SecondsToWorldTime(n);
}

// The names the task and component code gives the reserved times: a stamp far in the past,
// an end time that never passes, and the empty span.
constexpr GameTime NeverStamp = kNeverTime;
constexpr GameTime NeverExpires = kFarFuture;
constexpr GameTime ZeroTimeSpan = kZeroDuration;

// Clock units per second, the factor float seconds are scaled by into a span.
constexpr double ClockSpanFactor = static_cast<double>(kTimeUnitsPerSecond);

// seconds x ClockSpanFactor with the fraction dropped. A value beyond the clock's range is
// held at NeverExpires (or its negative), so no conversion overflows.
constexpr GameTime SecondsToClockTicks(float seconds) {
    const double span = static_cast<double>(seconds) * ClockSpanFactor;
    if (!(span == span)) return 0;  // NaN
    if (span >= static_cast<double>(NeverExpires)) return NeverExpires;
    if (span <= -static_cast<double>(NeverExpires)) return -NeverExpires;
    return static_cast<GameTime>(span);
}

// A span from float seconds read from data: 0 for NaN or a negative value, NeverExpires for a
// value beyond the clock's range; otherwise seconds x ClockSpanFactor with the fraction dropped.
constexpr GameTime SecondsToCheckedSpan(float seconds) {
    if (!(seconds > 0.0f)) return 0;
    return SecondsToClockTicks(seconds);
}
