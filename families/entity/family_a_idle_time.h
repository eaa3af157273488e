#pragma once

// The value the family-A timers hold while idle: later than any real time, with room for a
// real time to be added to it.

#include "engine/core/game_time.h"

constexpr GameTime kIdleTimerValue = kFarFuture;
