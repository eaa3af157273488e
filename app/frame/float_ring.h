#pragma once

// Float ring buffers of per-frame samples (frame times and per-frame costs) and the summaries
// the statistics display and the run reports read from them.

#include <cstdint>

struct FloatRing {
    int32_t start;       // index of the oldest sample
    int32_t writeIndex;  // slot the next sample goes to
    int32_t count;       // samples held, 0 = empty; never above capacity
    float* items;
    int32_t capacity;
};

// Starting value of every maximum and the maximum over no samples. Samples are durations and
// costs, so nothing sensible lies below zero.
constexpr float kRingFloor = 0.0f;

// Appends a sample; a full ring drops its oldest sample first.
void RingAppend(FloatRing* ring, float sample);

float RingMean(const FloatRing& ring);
float RingMax(const FloatRing& ring);
// Pairs the samples of both rings by position from each ring's oldest, over the smaller count.
float RingPairMean(const FloatRing& a, const FloatRing& b);
float RingPairMax(const FloatRing& a, const FloatRing& b, float floor);
