#pragma once

// The two parameter records requests are built from: TargetParams, the block of an animation
// request, and TargetParamsPair, the answer of an interaction query. Both are plain values:
// set to their defaults by Init, partly filled, then handed on by address.

#include <cfloat>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

// "None" for a vector field, and the seed of minimum searches over distances.
inline constexpr Vec4 UnsetVector = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};

// A vector field counts as none when its first lane holds the unset value.
inline bool IsUnsetVector(const Vec4& vector) {
    return vector.x == UnsetVector.x;
}

struct TargetParams {
    Transform target;
    Vec4 matrix[4];
    Transform offset;
    uint64_t words[6];  // words[4] is the caller's pass-through context
    float variation;
    float paramB;
    float blendIn;
    float blendOut;
    int32_t index;
    float factor;
    uint32_t count;
    float paramE;
    uint32_t reserved;
    uint8_t switches[20];
    uint8_t bits : 4;

    // Switch positions the callers set (the others stay 0).
    static constexpr int32_t kSwitchA = 1;
    static constexpr int32_t kMode = 2;
    static constexpr int32_t kSwitchB = 3;
    static constexpr int32_t kSwitchC = 4;
    static constexpr int32_t kSwitchD = 6;
    static constexpr int32_t kHasTarget = 8;
    static constexpr int32_t kSwitchE = 9;
    static constexpr int32_t kSwitchF = 20;

    uint64_t& context() { return words[4]; }
    uint8_t& mode() { return switches[kMode - 1]; }
    uint8_t& hasTarget() { return switches[kHasTarget - 1]; }
    uint8_t HasTarget() const { return switches[kHasTarget - 1]; }

    // Every field to its default; -1 (or -1.0) means "not given" to the consumer.
    static TargetParams* Init(TargetParams* params);
    // The calling protocol's step 2: the target copied in and marked present.
    static void SetTarget(TargetParams* params, const Transform* source);
};

struct TargetParamsPair {
    Transform first;
    Transform second;
    int32_t pointIndex;  // -1: no result
    EntityHandle entity;
    Vec4 point;
    Quat rotation;
    Vec4 vector;
    uint64_t wordA;
    int32_t count;
    uint64_t wordB;
    GameTime stamp;
    float valueA;
    float valueB;
    float valueC;
    uint64_t wordC;
    uint64_t wordD;
    uint64_t wordE;
    float valueD;
    float valueE;
    uint8_t mode;
    uint8_t flags[8];

    static TargetParamsPair* Init(TargetParamsPair* pair);
    static TargetParamsPair* Assign(TargetParamsPair* destination, const TargetParamsPair* source);
};
