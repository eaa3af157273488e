#include "character/variants/chance_pattern.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"

namespace {

uint8_t Advance(uint8_t cursor) {
    return static_cast<uint8_t>((cursor + 1) % 32);
}

uint32_t BuildPattern(float step) {
    uint32_t word = 0;
    float x = 0.0f;
    do {
        word |= uint32_t{1} << (static_cast<uint32_t>(x) % 32);
        x += step;
    } while (x < ChancePattern::kCycle);
    return word;
}

bool MatchesAt(uint32_t bits, uint8_t cursor, bool before2, bool before1, bool needBoth) {
    if (ChancePattern::TestBit(bits, cursor - 1) != before1) return false;
    return !needBoth || ChancePattern::TestBit(bits, cursor - 2) == before2;
}

// Moves the cursor to where the new pattern repeats the last two answers given, or failing
// that the last one, so a rate change does not bunch or gap the answers.
uint8_t Realign(uint32_t bits, uint8_t cursor, bool before2, bool before1) {
    for (bool needBoth : {true, false}) {
        uint8_t at = cursor;
        for (int32_t i = 0; i < 32; ++i) {
            if (MatchesAt(bits, at, before2, before1, needBoth)) return at;
            at = Advance(at);
        }
    }
    return cursor;
}

}  // namespace

bool ChancePattern::TestBit(uint32_t bits, int32_t index) {
    const int32_t bit = ((index % 32) + 32) % 32;
    return ((bits >> bit) & 1u) != 0;
}

void ChancePattern::SetRate(ChancePattern* pattern, float rate) {
    if (std::fabs(rate - pattern->rate) < kEpsilon) return;
    // A negative rate never answers true, as 0 does; the conversion below needs rate > 0.
    if (rate <= 0.0f || std::isnan(rate)) {
        pattern->bits = 0;
        pattern->rate = rate;
        return;
    }
    // The cap keeps the conversion to an unsigned count defined; any rate of 1 or more already
    // answers true on every step.
    const float scaled = std::min(rate, kMaxRate) * kCycle;
    const auto count = static_cast<uint32_t>(scaled);
    const float step = count != 0 ? kCycle / static_cast<float>(count) : kCycle;
    pattern->rate = kVariantSharedTuning / step;
    const bool before2 = TestBit(pattern->bits, pattern->cursor - 2);
    const bool before1 = TestBit(pattern->bits, pattern->cursor - 1);
    pattern->bits = BuildPattern(step);
    pattern->cursor = Realign(pattern->bits, pattern->cursor, before2, before1);
}

bool ChancePattern::NextBit(ChancePattern* pattern, float rate) {
    SetRate(pattern, rate);
    const bool answer = TestBit(pattern->bits, pattern->cursor);
    pattern->cursor = Advance(pattern->cursor);
    return answer;
}

void ChancePattern::Reset(ChancePattern* pattern) {
    *pattern = ChancePattern{};
}

void ChancePattern::RandomiseAtRate(ChancePattern* pattern, float rate) {
    SetRate(pattern, rate);
    pattern->cursor = static_cast<uint8_t>(RandomUInt() % 32);
}
