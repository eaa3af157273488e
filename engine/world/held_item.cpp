/*
 * Reports a held item's use progress to its current user alone, and widens 16-bit half floats.
 */
#include "engine/world/held_item.h"

#include <cmath>

bool HeldItem::GetUseProgress(const HeldItem* item, const WorldEntity* character, float* progress) {
    if (character == nullptr || item->user.Resolve() != character) return false;
    *progress = item->useProgress;
    return true;
}

float HalfToFloat(uint16_t half) {
    const float sign = (half & 0x8000u) != 0 ? -1.0f : 1.0f;
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
    if (exponent == 31) return mantissa == 0 ? sign * INFINITY : NAN;
    // Restores the implicit leading bit; 25 is the bias 15 plus 10 mantissa bits. 0x3E00 has
    // exponent 15 and mantissa 0x200, giving 1536 * 2^-10 = 1.5.
    return sign * std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
}
