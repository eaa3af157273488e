#pragma once

// One reaction of a data-defined reaction set, read only: its clip, its windows and points
// of progress, what hits it answers and how it plays. The hit reaction component keeps the
// one it plays; choosing one is the selection's work.

#include <cstdint>

#include "engine/core/value_source.h"

struct FloatRange {
    float low;
    float high;
};

struct IntRange {
    int32_t min;
    int32_t max;
};

struct ProgressEvent {
    float threshold;
    uint64_t event;
};

struct ProgressEventTable {
    const ProgressEvent* entries;
    int32_t count;
};

struct FollowUp {
    float progress;
    uint64_t key;
};

struct HitCountRule {
    uint32_t count;
    float window;  // seconds
};

// A follow-up of a full reaction at an obstacle, read only.
struct ReactionLinkTiming {
    float start;
    float end;
    uint8_t mode;
};

struct ReactionLink {
    static constexpr uint8_t kInPlace = 0;
    static constexpr uint8_t kLocomotion = 1;
    static constexpr uint8_t kObstacle = 2;

    uint64_t clip;
    uint8_t kind;
    const FloatRange* contactWindow;  // null: 0..1
    float maxDistanceError;
    float maxAngleError;
    const ReactionLinkTiming* timing;  // null: {0, clip duration, 2}
};

struct ReactionLinkList {
    const ReactionLink* links;
    uint32_t count;
};

struct HitReactionDef {
    // Bits of flags and options the component reads.
    static constexpr uint64_t kFlagFaceAlongHit = 0x2;
    static constexpr uint64_t kFlagKeepClipOrientation = 0x4;
    static constexpr uint64_t kFlagReleasePhysics = 0x100;
    static constexpr uint64_t kFlagAlwaysInterruptible = 0x400;
    static constexpr uint32_t kOptionMirror = 1u << 0;
    static constexpr uint32_t kOptionExactFlags = 1u << 7;
    static constexpr uint32_t kOptionClearHitRing = 1u << 4;
    static constexpr uint32_t kOptionNoOverlay = 1u << 5;
    static constexpr uint32_t kOptionOptional = 1u << 6;
    static constexpr uint32_t kOptionMarkInstance = 1u << 9;

    uint64_t clip;
    float startMin;
    float startMax;
    float releasePoint;
    uint8_t targetMode;
    float exitPoint;
    float exitFrame;
    float blendOutTime;
    uint8_t requestByte;
    uint8_t kind;
    uint16_t sectorMask;
    uint16_t sourceMask;
    const uint64_t* keys;
    uint32_t keyCount;
    uint64_t flags;
    uint32_t hitTypeMask;
    uint32_t options;
    const ProgressEventTable* progressEvents;
    float protectTime;
    float reHitTime;
    uint8_t allowInWindow;
    uint8_t allowInWindowKind24;
    const HitCountRule* hitCountRule;
    float blendTime;
    float secondBlendTime;
    const FollowUp* followUps;
    uint32_t followUpCount;
    uint32_t modeMask;
    const IntRange* countRange;
    const FloatRange* amountRange;
    const FloatRange* progressWindow;
    const FloatRange* rangeA;
    const FloatRange* rangeB;
    const FloatRange* overlayWindow;
    const FloatRange* startJitter;
    const ValueSource* rateSource;
    const FloatRange* cancelWindow;
    float holdTime;
    uint64_t tag;
    const FloatRange* speedRange;
    const ReactionLinkList* links;
    float rejectBelow;
    uint64_t ownerMessage;
    uint64_t ragdollClip;
    uint64_t ragdollTarget;
    uint64_t impulseProfile;
    float impulseStrength;
    uint8_t slotRequestA;
    uint8_t slotRequestB;
};

// One data-defined reaction set: its definitions in order.
struct HitReactionSet {
    uint32_t count;
    const HitReactionDef* defs;
};

// The reaction sets a table files by key, keys sorted ascending in unsigned order; filed in
// the name registry under the table's id.
struct HitReactionTable {
    int32_t count;
    const uint64_t* keys;
    const HitReactionSet* const* sets;

    // The set under the key, or null: for a 0 table or key, an unregistered table or an
    // absent key.
    static const HitReactionSet* FindSet(uint64_t tableId, uint64_t key);
    // Files the table under the id (null removes it); the caller keeps it alive while filed.
    static void Register(uint64_t tableId, const HitReactionTable* table);
};
