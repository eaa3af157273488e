/*
 * Checks a slot that drives one limb chain of an entity's skeleton. Init looks up the chain's end
 * joint through the owner's pose component and skeleton. Targets and joint rotations are then
 * collected between BeginUpdate and EndUpdate, and reach the slot's fields only if the end applies
 * them.
 */
#include "engine/animation/limb_chain_slot.h"

#include <gtest/gtest.h>

#include "engine/bodies/entity_parts.h"
#include "engine/world/world.h"

namespace {

class LimbChainSlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The owner needs its pose before a test calls Init, which reaches the skeleton through
        // it.
        Entity::SetPoseComponent(&owner_, &pose_);
        LimbChainSlot::Construct(&slot_);
    }
    void TearDown() override {
        LimbChainSlot::Destruct(&slot_);
        // Members are destroyed in reverse order, so pose_ goes before owner_; clearing the link
        // keeps the owner from holding a dead pointer.
        Entity::SetPoseComponent(&owner_, nullptr);
    }

    WorldEntity owner_;
    uint64_t names_[3] = {1, 2, 3};
    Transform bones_[3] = {{{0, 1, 0, 1}, Quat{}}, {{1, 1, 0, 1}, Quat{}}, {{2, 1, 0, 1}, Quat{}}};
    // Chain 0 ends at joint 2 and chain 1 at joint 1.
    int8_t ends_[2] = {2, 1};
    Skeleton skeleton_{3, names_, bones_, 0, ends_, 2};
    PoseComponent pose_{&skeleton_};
    LimbChainSlot slot_;
};

TEST_F(LimbChainSlotTest, AChainEndsAtTheJointTheSkeletonGivesItOrNowhere) {
    const struct {
        const char* what;
        int32_t chain;
        int32_t limbCount;
        bool withEnds;
        int8_t end;
    } cases[] = {
        {"the first chain", 0, 2, true, 2},      {"the second chain", 1, 2, true, 1},
        {"past the last chain", 2, 2, true, -1}, {"a negative chain", -1, 2, true, -1},
        {"no chain table", 0, 2, false, -1},
    };
    for (const auto& c : cases) {
        // The skeleton is changed in place and the slot set up again, so each case also shows that
        // Init replaces the end joint found before.
        skeleton_.limbCount = c.limbCount;
        skeleton_.limbEnds = c.withEnds ? ends_ : nullptr;
        LimbChainSlot::Init(&slot_, &owner_, c.chain, 0, false);
        EXPECT_EQ(slot_.endJoint, c.end) << c.what;
    }
    LimbChainSlot::Init(&slot_, nullptr, 0, 0, false);
    EXPECT_EQ(slot_.endJoint, -1) << "no owner";
    EXPECT_EQ(LimbChainSlot::GetJointTransform(&slot_, 0), nullptr);

    // The last case left the skeleton without a chain table, so this slot has no end joint; joint
    // transforms are still found, because they depend only on the bones.
    LimbChainSlot::Init(&slot_, &owner_, 0, 0, false);
    EXPECT_EQ(LimbChainSlot::GetJointTransform(&slot_, 0), &bones_[0]);
    EXPECT_EQ(LimbChainSlot::GetJointTransform(&slot_, 2), &bones_[2]);
    EXPECT_EQ(LimbChainSlot::GetJointTransform(&slot_, 3), nullptr);
    EXPECT_EQ(LimbChainSlot::GetJointTransform(&slot_, -1), nullptr);
}

// A frame's target and rotation take effect at its end, and only inside an update that is
// applied.
TEST_F(LimbChainSlotTest, WhatAFrameAsksTakesEffectAtItsAppliedEnd) {
    LimbChainSlot::Init(&slot_, &owner_, 0, 0, false);
    // A unit quaternion: 0.6 squared plus 0.8 squared is 1.
    const Quat turn{0, 0.6f, 0, 0.8f};
    LimbChainSlot::SetTarget(&slot_, {1, 2, 3, 1}, 0.5f);
    LimbChainSlot::SetJointRotation(&slot_, nullptr, 2, turn, true);
    LimbChainSlot::EndUpdate(&slot_, true);
    EXPECT_EQ(slot_.targetCount, 0u) << "outside an update: dropped";
    EXPECT_EQ(slot_.rotationCount, 0u);
    EXPECT_EQ(slot_.updateCount, 0u);

    LimbChainSlot::BeginUpdate(&slot_);
    LimbChainSlot::SetTarget(&slot_, {1, 2, 3, 1}, 0.5f);
    EXPECT_EQ(slot_.targetCount, 0u) << "not before the end";
    // This closes the update without applying it, so the target is discarded and does not carry
    // over into the next one.
    LimbChainSlot::EndUpdate(&slot_, false);
    EXPECT_EQ(slot_.targetCount, 0u) << "an end that does not apply drops it";

    LimbChainSlot::BeginUpdate(&slot_);
    LimbChainSlot::SetTarget(&slot_, {1, 2, 3, 1}, 0.5f);
    LimbChainSlot::SetJointRotation(&slot_, nullptr, 2, turn, true);
    LimbChainSlot::EndUpdate(&slot_, true);
    EXPECT_EQ(slot_.targetCount, 1u);
    EXPECT_EQ(slot_.target, (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(slot_.targetWeight, 0.5f);
    EXPECT_EQ(slot_.rotationCount, 1u);
    EXPECT_EQ(slot_.rotationJoint, 2);
    EXPECT_EQ(slot_.rotation.y, 0.6f);

    LimbChainSlot::BeginUpdate(&slot_);
    LimbChainSlot::EndUpdate(&slot_, true);
    // Three updates were begun and two applied; neither the dropped one nor the end without a
    // begin is counted.
    EXPECT_EQ(slot_.updateCount, 2u);
    EXPECT_EQ(slot_.targetCount, 1u) << "a frame that asks nothing changes nothing";
    EXPECT_EQ(slot_.rotationCount, 1u);
}

TEST_F(LimbChainSlotTest, RelocationMovesAnOwnerInsideTheMovedBlock) {
    WorldEntity moved;
    const auto delta = reinterpret_cast<char*>(&moved) - reinterpret_cast<char*>(&owner_);
    LimbChainSlot::Init(&slot_, &owner_, 0, 0, false);
    // The range begins just past owner_ and so does not contain it; the pointer stays.
    LimbChainSlot::Relocate(&slot_, delta, &owner_ + 1, &owner_ + 2);
    EXPECT_EQ(slot_.owner, &owner_);
    // Now the range covers owner_, and the slot's pointer is shifted by the offset, which lands on
    // `moved`.
    LimbChainSlot::Relocate(&slot_, delta, &owner_, &owner_ + 1);
    EXPECT_EQ(slot_.owner, &moved);
}

}  // namespace
