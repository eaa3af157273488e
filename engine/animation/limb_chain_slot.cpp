/*
 * Buffers what a controller asks of a limb chain and publishes it in one step. Setters write
 * pending fields only between BeginUpdate and EndUpdate; EndUpdate then copies the flagged ones to
 * the applied fields, or leaves those untouched when told not to apply. Joint indices and
 * transforms come from the skeleton of the owner's pose, so without an owner, pose or skeleton the
 * lookups answer -1 or null. Construct must run first, on raw memory or over an old slot.
 */
#include "engine/animation/limb_chain_slot.h"

#include <new>

#include "engine/bodies/entity_parts.h"
#include "engine/world/world.h"

namespace {

const Skeleton* SkeletonOf(const WorldEntity* owner) {
    const PoseComponent* pose = owner != nullptr ? Entity::GetPoseComponent(owner) : nullptr;
    return pose != nullptr ? pose->skeleton : nullptr;
}

}  // namespace

void LimbChainSlot::Construct(LimbChainSlot* slot) {
    // Value-initialisation zeroes the whole slot. The joint fields then need -1, because 0 is a
    // valid joint index.
    new (slot) LimbChainSlot{};
    slot->rootJoint = slot->middleJoint = slot->endJoint = -1;
    slot->rotationJoint = -1;
    slot->pendingRotationJoint = -1;
    slot->pendingJoint = -1;
    slot->transformJoint = -1;
}

void LimbChainSlot::ConstructStandalone(LimbChainSlot* slot) {
    Construct(slot);
    slot->standalone = 1;
}

void LimbChainSlot::SetupEnds(LimbChainSlot* slot, WorldEntity* owner, uint64_t chainName, int32_t /*zero*/,
                              int32_t endCount, uint64_t end0, uint64_t end1, uint64_t end2, uint64_t end3) {
    slot->owner = owner;
    slot->chainName = chainName;
    const uint64_t ends[kMaxEnds] = {end0, end1, end2, end3};
    // A count of 6 becomes 4 and a negative one 0. With 2, the last two names are ignored and
    // their places are cleared, so no bones of an earlier set-up remain.
    slot->endCount = endCount < 0 ? 0 : (endCount > kMaxEnds ? kMaxEnds : endCount);
    for (int32_t i = 0; i < kMaxEnds; ++i) slot->endBones[i] = i < slot->endCount ? ends[i] : 0;
}

void LimbChainSlot::BindNode(LimbChainSlot* slot, uint64_t node) {
    slot->boundNode = node;
}

void LimbChainSlot::Destruct(LimbChainSlot* slot) {
    slot->owner = nullptr;
}

void LimbChainSlot::Init(LimbChainSlot* slot, WorldEntity* owner, int32_t chainIndex, int32_t /*zero*/,
                         bool /*flag*/) {
    slot->owner = owner;
    slot->chainIndex = chainIndex;
    const Skeleton* skeleton = SkeletonOf(owner);
    // A missing limbEnds array rules out the whole chain, root and middle included. The other two
    // arrays may be absent on their own, and then only their joint is -1.
    const bool hasChain = skeleton != nullptr && skeleton->limbEnds != nullptr && chainIndex >= 0 &&
                          chainIndex < skeleton->limbCount;
    const int8_t none = -1;
    slot->endJoint = hasChain ? skeleton->limbEnds[chainIndex] : none;
    slot->rootJoint = hasChain && skeleton->limbRoots != nullptr ? skeleton->limbRoots[chainIndex] : none;
    slot->middleJoint =
        hasChain && skeleton->limbMiddles != nullptr ? skeleton->limbMiddles[chainIndex] : none;
}

const Transform* LimbChainSlot::GetJointTransform(const LimbChainSlot* slot, int32_t joint) {
    const Skeleton* skeleton = SkeletonOf(slot->owner);
    if (skeleton == nullptr || joint < 0 || joint >= skeleton->boneCount) return nullptr;
    // The pointer leads into the skeleton's own array, so it shows later changes there and must
    // not outlive it.
    return &skeleton->boneTransforms[joint];
}

// Clearing the flags drops whatever an earlier frame left pending. A second BeginUpdate before
// EndUpdate loses the requests made so far.
void LimbChainSlot::BeginUpdate(LimbChainSlot* slot) {
    slot->updating = 1;
    slot->targetPending = 0;
    slot->rotationPending = 0;
    slot->jointPending = 0;
}

void LimbChainSlot::EndUpdate(LimbChainSlot* slot, bool apply) {
    // Without an open update nothing is applied or counted, so a second EndUpdate has no effect.
    if (slot->updating == 0) return;
    slot->updating = 0;
    // Dropped requests keep their flags until the next BeginUpdate clears them; until then the
    // closed update keeps them from being applied.
    if (!apply) return;
    ++slot->updateCount;
    // A value not set this frame keeps its last applied state, so the target can stay while only
    // the rotation changes.
    if (slot->targetPending != 0) {
        slot->target = slot->pendingTarget;
        slot->targetWeight = slot->pendingWeight;
        ++slot->targetCount;
    }
    if (slot->jointPending != 0) {
        slot->transformJoint = slot->pendingJoint;
        slot->jointTransform = slot->pendingJointTransform;
    }
    if (slot->rotationPending != 0) {
        slot->rotationJoint = slot->pendingRotationJoint;
        slot->rotation = slot->pendingRotation;
        ++slot->rotationCount;
    }
}

void LimbChainSlot::Refresh(LimbChainSlot* slot) {
    ++slot->refreshCount;
}

// Within one update the last call wins: there is a single pending target, and likewise one pending
// rotation and one pending transform, whatever their joints.
void LimbChainSlot::SetTarget(LimbChainSlot* slot, const Vec4& position, float weight) {
    if (slot->updating == 0) return;
    slot->pendingTarget = position;
    slot->pendingWeight = weight;
    slot->targetPending = 1;
}

void LimbChainSlot::SetJointRotation(LimbChainSlot* slot, void* /*scratch*/, int32_t joint,
                                     const Quat& rotation, bool /*flag*/) {
    if (slot->updating == 0) return;
    slot->pendingRotationJoint = joint;
    slot->pendingRotation = rotation;
    slot->rotationPending = 1;
}

void LimbChainSlot::SetJointTransform(LimbChainSlot* slot, int32_t joint, const Transform& transform,
                                      bool /*flag*/) {
    if (slot->updating == 0) return;
    slot->pendingJoint = joint;
    slot->pendingJointTransform = transform;
    slot->jointPending = 1;
}

void LimbChainSlot::Relocate(LimbChainSlot* slot, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto at = reinterpret_cast<uintptr_t>(slot->owner);
    if (at == 0 || at < reinterpret_cast<uintptr_t>(oldBegin) || at >= reinterpret_cast<uintptr_t>(oldEnd))
        return;
    // Unsigned arithmetic wraps, so a negative delta works: an owner at 0x5010 moved by -0x2000
    // ends at 0x3010.
    slot->owner = reinterpret_cast<WorldEntity*>(at + static_cast<uintptr_t>(delta));
}
