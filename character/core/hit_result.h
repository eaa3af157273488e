#pragma once

// What a character's hit processing works out for one hit before anything is applied: the
// zones the hit touched (up to 32, each a response-set index, -1 for an empty zone, with its
// data), the amount it deals, the level before it and the flags the amount computation
// writes. HitResult::Construct makes the empty record callers start from.

#include <cstdint>

#include "engine/world/transform.h"

struct HitResult {
    static constexpr int32_t kZoneCapacity = 32;
    struct Zone {
        int32_t index = -1;
        uint64_t value = 0;
        Vec4 first{};
        Vec4 second{};
    };

    int32_t zoneCount = 0;
    float amount = 0.0f;
    Zone zones[kZoneCapacity];
    float levelBefore = 0.0f;
    uint8_t forceReaction = 0;
    uint8_t responseFlagB = 0;
    uint8_t responseSetChanged = 0;
    uint8_t responded = 0;
    uint8_t flagE = 0;

    static HitResult* Construct(HitResult* record) {
        *record = HitResult{};
        return record;
    }
};
