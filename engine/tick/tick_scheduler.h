#pragma once

// The tick scheduler: every registered StateRunner in priority, then registration, order,
// and the pass that ticks each current state once a frame.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"

class StateRunner;

namespace TickScheduler {

// The game's clock, read for each state's entry time; the game registers it at start-up
// (until then entry times read 0).
using ClockFn = GameTime (*)();
void SetClock(ClockFn clock);
GameTime Now();

// Applies each runner's pending switch and ticks its current state once, keeping the state's
// go-on answer. A runner its owner ticks is skipped, and no runner ticks twice for one frame
// number, however often the pass runs. Runners registered during the pass wait for the next.
// Returns the number of states ticked.
int32_t RunPass(uint64_t frameNumber);

// Runner bookkeeping, called by StateRunner.
void Register(StateRunner* runner);
void Unregister(StateRunner* runner);
// The runner was copied from `from` to `to` (its owner's memory moved).
void Moved(const StateRunner* from, StateRunner* to);

size_t Count();
// Forgets every runner (their owners must not use them after) and the clock; for tests.
void Reset();

}  // namespace TickScheduler
