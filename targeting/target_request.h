#pragma once

// A character's prioritised target request: what it is asked to target, until when and with
// what weight. The character embeds one.

#include <cstdint>

#include "engine/core/game_time.h"

// The two weights a fresh request starts with.
constexpr float kTargetRequestDefaultWeightA = 1.0f;
constexpr float kTargetRequestDefaultWeightB = 0.0f;

struct TargetRequest {
    static constexpr int32_t kTimeWords = 9;
    static constexpr uint8_t kDefaultFlags = 4;

    uint64_t target = 0;
    GameTime times[kTimeWords] = {kNeverTime, kNeverTime, kNeverTime, kNeverTime, kNeverTime,
                                  kNeverTime, kNeverTime, kNeverTime, kNeverTime};
    int32_t count = 1;
    float weightA = kTargetRequestDefaultWeightA;
    float weightB = kTargetRequestDefaultWeightB;
    uint8_t flags = kDefaultFlags;
};
