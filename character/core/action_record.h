#pragma once

// The record of a character's current action, as the item's definitions give it: what the
// late update reads (its curve set, whose first entry holds the inner and outer angle in
// degrees of the cone in which a subject moving across the view counts as crossing, and the
// curves of the knowledge weight), and what the hit chance, the amount and the item action read.

#include <cstddef>
#include <cstdint>

#include "engine/data/curve.h"

struct ActionCurveEntry {
    float innerAngle;
    float outerAngle;
    // How long the knowledge weight takes to move (seconds), by the distance to the known
    // position (A) and by how far that position lies from the record's reference (B); the
    // fixed time serves while a tracked actor holds an item.
    Curve weightCurveA{};
    Curve weightCurveB{};
    float weightFixedTime = 0.0f;
};

// The factors the hit chance and the approach test read, in the record's order.
struct ActionFactorRecord {
    float areaScale = 1.0f;
    float approachHeightLimit = 0.0f;
    float approachConeAngle = 0.0f;  // degrees
    float approachRange = 0.0f;
    float actionConeAngle = 0.0f;  // degrees
    const Curve* actionConeCurve = nullptr;
    float knownTargetFactor = 1.0f;
    float notRecentlyHitFactor = 1.0f;
    float holderFactor = 1.0f;
    float movementLow = 1.0f;
    float movementHigh = 1.0f;
    const Curve* aimTimeCurve = nullptr;
};

struct ActionCurveRecord {
    const ActionFactorRecord* factors = nullptr;
    const Curve* approachCurve = nullptr;
    const Curve* driftCurve = nullptr;
    float aimAngle = 0.0f;    // degrees
    float settleTime = 0.0f;  // seconds
};

struct ActionAimCurves {
    const Curve* first = nullptr;
    const Curve* second = nullptr;
    float third = 0.0f;
};

struct ActionRecord {
    static constexpr uint64_t kTierKindA = 0xde8cd8ac27bfb14d;
    static constexpr uint64_t kTierKindB = 0xe74131aea4c2333;
    static constexpr int32_t kTargetClassMode = 3;
    static constexpr int32_t kGuaranteedAmountMode = 8;

    // The id of the item the record is filed for: the current item id without an action item.
    uint64_t itemId = 0;
    // The value the character's snapshot publishes, and the float beside it.
    int32_t actionValue = 0;
    int32_t wordA = 0;
    int32_t wordB = 0;
    float actionFloat = 0.0f;
    const ActionCurveEntry* curveSet = nullptr;
    // The amount one use of the action is worth before its factors.
    float baseAmount = 0.0f;
    uint64_t kindKey = 0;
    int32_t mode = 0;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    uint8_t needsReady = 0;
    float interval = 0.0f;  // seconds
    uint8_t freeHit = 0;
    uint8_t freeHitAlways = 0;
    int32_t amountB = 0;
    const Curve* falloff = nullptr;
    float timeA = 0.0f;
    float timeB = 0.0f;
    float timeC = 0.0f;
    float recentWindow = 0.0f;
    const ActionCurveRecord* curves = nullptr;
    const ActionAimCurves* aimCurves = nullptr;
    float chanceBase = 0.0f;
    float chanceBonus = 0.0f;
    uint8_t stateFlag = 0;
    float missAim = 0.0f;
    float amountScale = 1.0f;
    // The amount a critical hit deals instead (0: the amount stays).
    int32_t criticalAmount = 0;
    // The response curves (named records) of the aim's lower and upper vertical spread, read
    // by the height of the shot; 0 for the default spread.
    uint64_t lowerSpreadCurveKey = 0;
    uint64_t upperSpreadCurveKey = 0;

    static float GetBaseAmount(const ActionRecord* record) { return record->baseAmount; }
};

// The snapshot writer and the current item id read the record's first words by place.
static_assert(offsetof(ActionRecord, actionValue) == 8 && offsetof(ActionRecord, actionFloat) == 20 &&
              offsetof(ActionRecord, curveSet) == 24);
