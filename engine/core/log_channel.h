#pragma once

// Log channels switched on and off by the game. Our log writes every channel whatever its
// switch, so a switch is kept as a state callers can read, with how often it was thrown.

#include <cstdint>

namespace LogChannel {
constexpr int32_t kChannelCount = 32;

// Sets the channel on (non-zero) or off; a channel outside 0..31 is ignored.
void Toggle(int32_t channel, int32_t on);
bool IsOn(int32_t channel);
// How often the channel was switched since the start (or the last reset).
int64_t ToggleCount(int32_t channel);
void ResetForTests();
}  // namespace LogChannel
