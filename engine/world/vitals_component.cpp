/*
 * Tracks a character's points and derives percentages from them, so a level is computed on request
 * and not stored, except for the one saved before damage. ApplyDamage changes the points, while
 * ComputeValue works out a scaled reduction without changing anything.
 */
#include "engine/world/vitals_component.h"

#include <cmath>

float VitalsComponent::GetLevel(const VitalsComponent* vitals) {
    // Guards the division: without a positive maximum the level is 0.
    if (vitals == nullptr || vitals->maxPoints <= 0) return 0.0f;
    return 100.0f * static_cast<float>(vitals->points) / static_cast<float>(vitals->maxPoints);
}

float VitalsComponent::GetPreviousLevel(const VitalsComponent* vitals) {
    return vitals != nullptr ? vitals->previousLevel : 0.0f;
}

int32_t VitalsComponent::GetPoints(const VitalsComponent* vitals) {
    return vitals != nullptr ? vitals->points : 0;
}

int32_t VitalsComponent::GetMaxPoints(const VitalsComponent* vitals) {
    return vitals != nullptr ? vitals->maxPoints : 0;
}

void VitalsComponent::SetPoints(VitalsComponent* vitals, int32_t points) {
    if (points < 0) points = 0;
    if (points > vitals->maxPoints) points = vitals->maxPoints;
    vitals->points = points;
}

int32_t VitalsComponent::GetState(const VitalsComponent* vitals, bool /*isArea*/) {
    return vitals != nullptr ? vitals->state : 0;
}

bool VitalsComponent::ApplyDamage(VitalsComponent* vitals, float amount, int32_t, int32_t,
                                  bool /*isDirect*/) {
    // Amounts below 1, and NaN, change nothing, not even the previous level.
    if (vitals == nullptr || !(amount >= 1.0f)) return false;
    // Must come before the subtraction, or the previous level would equal the new one.
    vitals->previousLevel = GetLevel(vitals);
    const bool wasUp = vitals->points > 0;
    // An amount beyond every point takes them all; the float never reaches an int overflow.
    const int32_t taken = amount >= static_cast<float>(vitals->points)
                              ? vitals->points
                              : static_cast<int32_t>(std::trunc(amount));
    // Fractions are dropped: 12.7 from 50 points leaves 38.
    vitals->points -= taken;
    // True only for the hit that brings the points to zero; further hits at zero return false.
    return wasUp && vitals->points == 0;
}

void VitalsComponent::SetDownFlag(VitalsComponent* vitals) {
    vitals->downFlag = 1;
}

void VitalsComponent::ApplyHitFeedback(VitalsComponent* vitals, float value) {
    vitals->feedback += value;
}

float VitalsComponent::ComputeValue(const VitalsComponent* vitals, float amount, int32_t scaleIndex,
                                    bool fromLevel) {
    if (vitals == nullptr) return 0.0f;
    // Any index other than 1 selects the first scale.
    const float scale = vitals->scales[scaleIndex == 1 ? 1 : 0];
    const float taken = amount > 0.0f ? amount * scale : 0.0f;
    const float points = static_cast<float>(vitals->points) - taken;
    const float left = points > 0.0f ? points : 0.0f;
    if (!fromLevel) return left;
    // With 50 of 200 points, amount 20 and scale 1.5, 30 are taken and 20 left, giving 10 percent.
    // Fractions are kept here, unlike in ApplyDamage.
    return vitals->maxPoints > 0 ? 100.0f * left / static_cast<float>(vitals->maxPoints) : 0.0f;
}
