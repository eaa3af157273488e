#pragma once

// Limb targets: a LimbTargetChain names the bones and channels of a limb chain slot that a
// target set drives, and a LimbTargetSet carries one frame's targets for a chain, applied to
// it by Apply. The chain keeps what was applied last, so its users can read it back.

#include <cstdint>

#include "engine/animation/limb_chain_slot.h"
#include "engine/world/transform.h"

// A chain entry: the bone and the channel of it a target drives (1 its position, 4 its
// rotation).
struct LimbTargetEntry {
    static constexpr uint32_t kPositionChannel = 1;
    static constexpr uint32_t kRotationChannel = 4;

    uint64_t bone;
    uint32_t channel;
    uint64_t reserved[2];
    Quat rotation;
    uint32_t enabled;
};

struct LimbTargetChain {
    static constexpr int32_t kMaxEntries = 4;

    LimbChainSlot* slot;
    uint64_t name;
    int32_t entryCount;
    LimbTargetEntry entries[kMaxEntries];
    // What the last Apply gave each entry, and how many sets were applied.
    Vec4 appliedPositions[kMaxEntries];
    Quat appliedRotations[kMaxEntries];
    uint32_t applyCount;

    static void Construct(LimbTargetChain* chain);
    // Binds the chain to the slot with its entries (at most kMaxEntries are kept).
    static void Setup(LimbTargetChain* chain, LimbChainSlot* slot, uint64_t name, int32_t count,
                      const LimbTargetEntry* entries);
};

// One target of a set: its kind, weight and the value the chain entry of the same index takes.
struct LimbTarget {
    int32_t kind;
    float weight;
    Vec4 position;
    Quat rotation;
    uint8_t hasPosition;
    uint8_t hasRotation;
};

struct LimbTargetSet {
    static constexpr int32_t kMaxTargets = 16;

    LimbChainSlot* slot;
    LimbTargetChain* chain;
    uint64_t owner;
    LimbTarget targets[kMaxTargets];
    int32_t targetCount;
    int32_t reserved;
    float scaleA;
    float scaleB;
    float limitA;
    float blend;
    float limitB;
    uint32_t mode;
    void* solverContext;

    // Slot, chain and owner, no targets, every target's weight 1, the trailing values
    // 1, 1, -1, 0.5, -1 and 0x10000, no solver context.
    static void Construct(LimbTargetSet* set, LimbChainSlot* slot, LimbTargetChain* chain, uint64_t owner);
    static void ConstructTarget(LimbTarget* target);
    // Target `index`'s position or rotation; nothing outside the set's targets.
    static void SetPosition(LimbTargetSet* set, int32_t index, const Vec4& position);
    static void SetRotation(LimbTargetSet* set, int32_t index, const Quat& rotation);
    // Hands each chain entry the value its channel takes from the target of its index, and pulls
    // the slot's end toward the first position target (while the slot is in an update).
    static void Apply(LimbTargetSet* set);
};
