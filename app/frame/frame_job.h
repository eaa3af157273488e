#pragma once

// One frame of the game, run by the main loop as a job on the engine's record of the
// frame being made.

#include <cstdint>

// Job entry; the argument is the address of the frame's FrameRecord.
void FrameJob(uint64_t frameRecord);

// Ticks to float seconds, split into whole seconds and the remainder so that large tick
// counts keep their precision.
float TicksToSeconds(uint64_t ticks);
