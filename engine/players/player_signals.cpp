/*
 * Holds one weight per signal code as an atomic value, read and written with relaxed order, so
 * each weight is whole but implies no order between codes.
 */
#include "engine/players/player_signals.h"

#include <atomic>
#include <bit>

namespace {

constexpr int32_t kCodes = 32;
// Kept as float bits so characters on other workers read them without a lock.
std::atomic<uint32_t> g_weights[kCodes];
constexpr uint32_t kOneBits = 0x3f800000;

bool Kept(int32_t code) {
    return code >= 0 && code < kCodes;
}

// Static storage begins at zero, which would read as every signal muted, so this constructor sets
// the weights to 1 during start-up.
struct StartAtOne {
    StartAtOne() { ResetSignalWeights(); }
} g_startAtOne;

}  // namespace

float GetSignalWeight(int32_t code) {
    if (!Kept(code)) return 1.0f;
    const uint32_t bits = g_weights[code].load(std::memory_order_relaxed);
    return std::bit_cast<float>(bits);
}

void SetSignalWeight(int32_t code, float weight) {
    if (!Kept(code)) return;
    g_weights[code].store(std::bit_cast<uint32_t>(weight), std::memory_order_relaxed);
}

void ResetSignalWeights() {
    for (std::atomic<uint32_t>& weight : g_weights) weight.store(kOneBits, std::memory_order_relaxed);
}
