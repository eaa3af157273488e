#pragma once

// What every world entity keeps of the damage it takes: points out of a maximum, the level
// they make (per cent of the maximum), the level before the last damage, the state the hit
// code reads (kIgnoresHits: hits pass it by) and the down flag.

#include <cstdint>

struct VitalsComponent {
    static constexpr int32_t kIgnoresHits = 4;
    static constexpr int32_t kDefaultPoints = 100;

    int32_t points = kDefaultPoints;
    int32_t maxPoints = kDefaultPoints;
    float previousLevel = 100.0f;
    int32_t state = 0;
    uint8_t downFlag = 0;
    float feedback = 0.0f;           // the sum of the hit feedback given to the entity
    float scales[2] = {1.0f, 1.0f};  // the two hit scales the entity's type gives it

    // 100 × points / maximum; 0 for a maximum of 0 or less, and for null.
    static float GetLevel(const VitalsComponent* vitals);
    static float GetPreviousLevel(const VitalsComponent* vitals);
    static int32_t GetPoints(const VitalsComponent* vitals);
    static int32_t GetMaxPoints(const VitalsComponent* vitals);
    // Points are kept within 0 and the maximum.
    static void SetPoints(VitalsComponent* vitals, int32_t points);
    static int32_t GetState(const VitalsComponent* vitals, bool isArea);
    // Takes the amount, rounded toward zero, off the points (never below 0); a NaN or an
    // amount of 0 or less takes nothing. True when this damage brought the points to 0.
    static bool ApplyDamage(VitalsComponent* vitals, float amount, int32_t zero, int32_t zero2,
                            bool isDirect);
    static void SetDownFlag(VitalsComponent* vitals);
    static void ApplyHitFeedback(VitalsComponent* vitals, float value);
    // What would be left of the points (of the level with `fromLevel`) after `amount` taken
    // with hit scale `scaleIndex` (0 or 1; other indices take the first); never below 0, and
    // 0 for null. A NaN or negative amount takes nothing.
    static float ComputeValue(const VitalsComponent* vitals, float amount, int32_t scaleIndex,
                              bool fromLevel);
};
