#include "engine/core/random.h"

#include <atomic>

namespace {

// A split-mix sequence: the state only ever advances by a fixed step, so one atomic add
// hands each draw its own position, and the mix turns that position into the value.
constexpr uint64_t kStep = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kDefaultSeed = 0x2545f4914f6cdd1dull;

std::atomic<uint64_t> g_state{kDefaultSeed};

uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

void SeedRandom(uint64_t seed) {
    g_state.store(seed, std::memory_order_relaxed);
}

uint32_t RandomUInt() {
    uint64_t position = g_state.fetch_add(kStep, std::memory_order_relaxed) + kStep;
    return static_cast<uint32_t>(Mix(position) >> 32);
}

float RandomFloat01() {
    // 24 bits fill a float's mantissa exactly, so the result never rounds up to 1.
    return static_cast<float>(RandomUInt() >> 8) * (1.0f / 16777216.0f);
}

float RandomRange(float lo, float hi) {
    float value = lo + (hi - lo) * RandomFloat01();
    // Rounding of the product can land on hi; keep the range half-open.
    return value < hi || lo == hi ? value : lo;
}

void Random::Seed(Random* random, uint64_t seed) {
    random->state_.store(seed, std::memory_order_relaxed);
}

uint32_t Random::Next(Random* random) {
    const uint64_t position = random->state_.fetch_add(kStep, std::memory_order_relaxed) + kStep;
    return static_cast<uint32_t>(Mix(position) >> 32);
}

float Random::NextFloat(Random* random) {
    return static_cast<float>(Next(random) >> 8) * (1.0f / 16777216.0f);
}
