#pragma once

// The one shared random sequence of the game. Every draw takes the next value, from any
// thread; after SeedRandom the sequence of draws is the same on every run.

#include <atomic>
#include <cstdint>

void SeedRandom(uint64_t seed);
uint32_t RandomUInt();
// Uniform in [0, 1).
float RandomFloat01();
// Uniform in [lo, hi) (lo when the two are equal).
float RandomRange(float lo, float hi);

// A sequence of its own beside the shared one, for a subsystem that seeds and draws from it
// alone. Zero-initialised it starts like a seed of 0.
class Random {
public:
    static void Seed(Random* random, uint64_t seed);
    static uint32_t Next(Random* random);
    // Uniform in [0, 1).
    static float NextFloat(Random* random);

private:
    std::atomic<uint64_t> state_{0};
};
