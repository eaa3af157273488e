#pragma once

// Evenly spaced true answers over a 32-step cycle: a caller that asks once per tick with a rate
// between 0 and 1 is answered true on about rate x 32 of every 32 ticks, and a rate change
// keeps the rhythm of the answers already given.

#include <cstdint>

// The one tuning constant that the chance pattern, variant D and its final classes share: the
// rate a pattern of step 1 stands for. An even spread over the 32-step word needs it to be 1.
constexpr float kVariantSharedTuning = 1.0f;

struct ChancePattern {
    static constexpr float kEpsilon = 1.0e-4f;
    static constexpr float kCycle = 32.0f;  // steps per cycle; the pattern word has 32 bits
    static constexpr float kMaxRate = 1024.0f;

    float rate = 0.0f;   // the quantised rate of the current pattern (0 = never)
    uint32_t bits = 0;   // bit i set: true at step i
    uint8_t cursor = 0;  // the next step, 0..31

    // Rebuilds the pattern when the rate moved by the epsilon or more. A negative rate answers
    // like 0 (never), a rate of 1 or more like 1 (always).
    static void SetRate(ChancePattern* pattern, float rate);
    // SetRate, then the bit at the cursor; the cursor moves on one step.
    static bool NextBit(ChancePattern* pattern, float rate);
    // No pattern, rate 0, cursor 0.
    static void Reset(ChancePattern* pattern);
    // SetRate, then the cursor at a random step of the cycle (one draw).
    static void RandomiseAtRate(ChancePattern* pattern, float rate);
    // Bit (index modulo 32) for index in -32..63; negative indices count back from 32.
    static bool TestBit(uint32_t bits, int32_t index);
};

// A character's hits follow a chance pattern: the roll is the pattern's next bit at the chance.
namespace HitPattern {
inline bool Roll(ChancePattern* pattern, float chance) {
    return ChancePattern::NextBit(pattern, chance);
}
}  // namespace HitPattern
