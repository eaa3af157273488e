#pragma once

// One reaction of a data-defined reaction set, read only: its clip, its windows and points
// of progress, what hits it answers and how it plays. The hit reaction component keeps the
// one it plays; choosing one is the selection's work.

#include <cstdint>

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

struct ReactionLinkList;

struct HitReactionDef {
    // Bits of flags and options the component reads.
    static constexpr uint64_t kFlagAlwaysInterruptible = 0x400;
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
    const void* rateSource;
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
