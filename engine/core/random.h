#pragma once

// The one shared random sequence of the game. Every draw takes the next value, from any
// thread; after SeedRandom the sequence of draws is the same on every run.

#include <cstdint>

void SeedRandom(uint64_t seed);
uint32_t RandomUInt();
// Uniform in [0, 1).
float RandomFloat01();
// Uniform in [lo, hi) (lo when the two are equal).
float RandomRange(float lo, float hi);
