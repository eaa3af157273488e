#pragma once

// Timed overrides of shared values: a request under a key gives the value a replacement for a
// span of game time; while several requests of one key run, the highest priority answers (the
// later of two equal ones).

#include <cstdint>

#include "engine/core/game_time.h"

namespace TimedValue {
// The override lasts from `now` for `duration`; `target` names the value overridden (kept for
// those who read the request), `zero` is the engine's option word.
void Request(uint64_t key, const float* target, float value, int32_t priority, GameTime duration,
             int32_t zero, GameTime now);
// The overriding value of the key at `now`, or `base` when none runs.
float Read(uint64_t key, float base, GameTime now);
void Reset();
}  // namespace TimedValue
