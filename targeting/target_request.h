#pragma once

// A character's prioritised target request: what it is asked to target, until when and with
// what weight. The character embeds one.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class WorldEntity;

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

    // The order in force: its priority and weight, kind, flag and when it ends; a point
    // target is kept relative to the character.
    struct Timing {
        int64_t priority;
        int32_t weight;
    };
    int64_t priority = 0;
    int32_t weight = 0;
    int32_t kind = 0;
    uint8_t requestFlag = 0;
    uint8_t hasPoint = 0;
    Vec4 localPoint{};
    GameTime expiry = kNeverTime;

    // Targets the distinguished character until `*duration` from now, when the weight is
    // positive and the priority is not below the current one's; false when refused.
    static bool SetToDistinguishedCharacter(TargetRequest* request, const WorldEntity* character,
                                            const GameTime* duration, int32_t kind, const Timing* timing, bool flag);
    // The same for a point (a world point, kept relative to the character's transform).
    static bool SetPoint(TargetRequest* request, const WorldEntity* character, const Vec4& point,
                         const GameTime* duration, int32_t kind, const Timing* timing, bool flag);
};
