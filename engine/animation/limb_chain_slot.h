#pragma once

// One limb chain of an entity's skeleton as a controller drives it: the chain's end joint
// (from the skeleton's set-up), pulled toward a position target with a weight and given a
// joint rotation. Changes of a frame are bracketed by BeginUpdate and EndUpdate, which applies
// them; the last applied target and rotation stay readable.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

struct LimbChainSlot {
    WorldEntity* owner;
    int32_t chainIndex;
    // The chain's root, middle and end joints; -1 where the owner's skeleton gives none.
    int8_t rootJoint;
    int8_t middleJoint;
    int8_t endJoint;
    uint8_t updating;
    uint32_t refreshCount;
    uint32_t updateCount;  // frames applied by EndUpdate
    // What the frame asked for, applied at its end.
    uint8_t targetPending;
    Vec4 pendingTarget;
    float pendingWeight;
    uint8_t rotationPending;
    int32_t pendingRotationJoint;
    Quat pendingRotation;
    // What the last applied frame gave the chain.
    Vec4 target;
    float targetWeight;
    uint32_t targetCount;
    int32_t rotationJoint;
    Quat rotation;
    uint32_t rotationCount;
    // A standalone slot's set-up: the chain it names, its end bones and the node it is bound to.
    static constexpr int32_t kMaxEnds = 4;
    uint8_t standalone;
    uint64_t chainName;
    int32_t endCount;
    uint64_t endBones[kMaxEnds];
    uint64_t boundNode;
    // A joint transform the frame set (applied at its end), the last applied one, and how often
    // the slot applied its solved result.
    uint8_t jointPending;
    int32_t pendingJoint;
    Transform pendingJointTransform;
    int32_t transformJoint;
    Transform jointTransform;
    uint32_t resultApplies;

    static void Construct(LimbChainSlot* slot);
    static void Destruct(LimbChainSlot* slot);
    // Binds the slot to chain `chainIndex` of the owner's skeleton; the two further
    // arguments are the engine's and are not read.
    static void Init(LimbChainSlot* slot, WorldEntity* owner, int32_t chainIndex, int32_t zero, bool flag);
    // The joint's world transform in the owner's pose, or null without one.
    static const Transform* GetJointTransform(const LimbChainSlot* slot, int32_t joint);
    static void BeginUpdate(LimbChainSlot* slot);
    // Applies the frame's target and rotation when `apply`, else drops them.
    static void EndUpdate(LimbChainSlot* slot, bool apply);
    // Closes the frame's update and drops what it asked for.
    static void Discard(LimbChainSlot* slot) { EndUpdate(slot, false); }
    static void Refresh(LimbChainSlot* slot);
    // The end joint pulled toward the position with the weight; outside an update, dropped.
    static void SetTarget(LimbChainSlot* slot, const Vec4& position, float weight);
    // The joint's rotation overridden; outside an update, dropped. The scratch and the flag
    // are the engine's.
    static void SetJointRotation(LimbChainSlot* slot, void* scratch, int32_t joint, const Quat& rotation,
                                 bool flag);
    // A slot that no skeleton set-up gives, set up by its owner: its chain and end bones (at
    // most kMaxEnds are kept), and the entity node it reads the pose through.
    static void ConstructStandalone(LimbChainSlot* slot);
    static void SetupEnds(LimbChainSlot* slot, WorldEntity* owner, uint64_t chainName, int32_t zero,
                          int32_t endCount, uint64_t end0, uint64_t end1, uint64_t end2, uint64_t end3);
    static void BindNode(LimbChainSlot* slot, uint64_t node);
    // What the limb solver works on for the slot: the slot itself (null for null).
    static void* GetSolverContext(LimbChainSlot* slot) { return slot; }
    // The joint's transform set for the frame; outside an update, dropped. The flag is the
    // engine's.
    static void SetJointTransform(LimbChainSlot* slot, int32_t joint, const Transform& transform, bool flag);
    // The slot's apply operation: the solved chain is handed to the pose.
    static void ApplyResult(LimbChainSlot* slot) { ++slot->resultApplies; }
    static void Relocate(LimbChainSlot* slot, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
};
