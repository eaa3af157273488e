#pragma once

// The two parameter records requests are built from: TargetParams, the block of an animation
// request a channel plays, and TargetParamsPair, the entry or use request a link query
// prepared. Both are plain values: set to their defaults by Init, partly filled, then handed
// on by address.

#include <cfloat>
#include <cstdint>
#include "engine/animation/action_blend_record.h"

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
    float startTime;
    float secondTime;
    float blendIn;
    float blendOut;
    int32_t index;
    float factor;
    uint32_t count;
    float paramE;
    uint32_t reserved;
    uint8_t switches[20];
    uint8_t bits : 4;
    // The blend record the request's alignment starts from; null: the node's own.
    const ActionBlendRecord* blendSource;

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
    // The 64-bit tag some requests carry.
    uint64_t& tag() { return words[5]; }
    uint8_t& mode() { return switches[kMode - 1]; }
    uint8_t& hasTarget() { return switches[kHasTarget - 1]; }
    uint8_t HasTarget() const { return switches[kHasTarget - 1]; }
    // The request bytes by the names channels read them under.
    uint8_t& layer() { return switches[kSwitchA - 1]; }
    uint8_t& requestMode() { return mode(); }
    uint8_t& follow() { return switches[kSwitchB - 1]; }
    uint8_t& transformSet() { return hasTarget(); }
    uint8_t& untagged() { return switches[kSwitchE - 1]; }
    uint8_t Layer() const { return switches[kSwitchA - 1]; }
    uint8_t RequestMode() const { return switches[kMode - 1]; }
    uint8_t Follow() const { return switches[kSwitchB - 1]; }
    uint8_t Untagged() const { return switches[kSwitchE - 1]; }

    // Every field to its default; -1 (or -1.0) means "not given" to the consumer.
    static TargetParams* Init(TargetParams* params);
    // The calling protocol's step 2: the target copied in and marked present.
    static void SetTarget(TargetParams* params, const Transform* source);
    // The action played with the params aligns with the record from its start (null: none).
    static void SetBlendSource(TargetParams* params, const ActionBlendRecord* source) {
        params->blendSource = source;
    }
};

struct LinkDefinition;

// A position on an object with the rotation a character meets it in.
struct LinkFitBlock {
    Vec4 position;
    int32_t zero = 0;
    Quat rotation;
};

struct TargetParamsPair {
    // The kind hash of the special entry kind, which links and queries treat apart.
    static constexpr uint64_t kSpecialKind = 0x848f51275bcbfdc2;
    // The frame key of a request no frame was named for.
    static constexpr uint64_t kDefaultFrameKey = 0;

    Transform first;
    Transform second;
    uint32_t objectId;  // UINT32_MAX: none
    LinkFitBlock fit;
    Quat facing;
    Vec4 referenceVelocity;
    uint64_t resourceKey;
    int32_t word;
    uint64_t kindHash;
    uint64_t frameKey;
    float requestValue;
    float startTime;
    float duration;  // -1.0: none
    uint64_t value;
    int32_t requestType;  // 0 to 2
    const LinkDefinition* definition;
    float floatValue;
    int32_t wordB;
    uint8_t mode;
    // Byte 0: definition bit 4; byte 1: the query result's byte; byte 2: read by the movement
    // flags; byte 4: the second transform is set; byte 5: set by the candidate preparation.
    uint8_t options[8];
    const ActionBlendRecord* blendRecord;  // the blend the action aligns with; null: none
    // The fit block is where the use clip's alignment starts; the end flag samples its end
    // point mirrored. The side bit and second vector are what the use planning leaves.
    uint8_t endFlag;
    uint8_t sideBit;
    Vec4 secondVector;
    // A use request's stand block (where its user stands), its owner's forward axis and the
    // clock when it was made, with the flag that says it was.
    Transform standBlock;
    Vec4 ownerVector;
    GameTime timeStamp;
    uint8_t requestMade;

    static TargetParamsPair* Init(TargetParamsPair* pair);
    static const ActionBlendRecord* GetBlendRecord(const TargetParamsPair* pair) { return pair->blendRecord; }
    static TargetParamsPair* Assign(TargetParamsPair* destination, const TargetParamsPair* source);
    static bool HasSecondTransform(const TargetParamsPair* pair) {
        return pair->objectId != UINT32_MAX && pair->options[4] != 0;
    }
};
