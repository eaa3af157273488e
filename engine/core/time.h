#pragma once

// The engine clock: a 64-bit tick count and its frequency, sleeping, and the frame step
// the game reads. Tests can replace the tick source with a manual clock.

#include <cstdint>

uint64_t GetTicks();
uint64_t GetTickFrequency();

void SleepMs(uint32_t milliseconds);
// How many sleeps any thread has begun: a test waits on it to know a thread is in its sleep.
uint64_t SleepsBegun();

// The step of the current frame in float seconds.
float GetFrameDeltaTime();
void SetFrameDeltaTime(float seconds);

// A manual tick source for tests: while set, GetTicks returns the stored value.
void SetManualTicks(bool enabled, uint64_t ticks = 0);
void AdvanceManualTicks(uint64_t ticks);
