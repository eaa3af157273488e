#include <gtest/gtest.h>

#include "character/class/character.h"
#include "components/character_component5.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/world/entity_state.h"
#include "options/frame_state.h"

namespace {

using C5 = CharacterComponent5;

class HeldItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Entity::SetAnimationComponent(&owner, &animation);
        overlay = AnimationComponent::AddParameter(&animation, C5::kOverlayParameter);
        pose = AnimationComponent::AddParameter(&animation, C5::kPoseParameter);
        component = C5::Create(&owner);
        ASSERT_NE(component, nullptr);
    }
    void TearDown() override {
        delete component;
        ItemStates::Reset();
        Entity::ForgetState(&owner);
    }
    ScopedAssertThrow assertThrow;
    Character owner;
    AnimationComponent animation{};
    AnimParameter* overlay = nullptr;
    AnimParameter* pose = nullptr;
    C5* component = nullptr;
};

TEST_F(HeldItemTest, AnItemWithoutAPoseKeyDisablesThePoseAndResetsItsKey) {
    Character item;
    component->poseStateKey = 0x1234;
    C5::SetHeldItem(component, &item, 0);
    EXPECT_EQ(component->poseEnabled, 0);
    EXPECT_EQ(component->poseStateKey, C5::kDefaultPoseKey);
    EXPECT_TRUE(component->IsHolding());
    C5::SetHeldItem(component, &item, 0x77);
    EXPECT_EQ(component->poseEnabled, 1);
    EXPECT_EQ(component->pendingPoseKey, 0x77u);
    EXPECT_EQ(component->releases, 1u);  // the item held before was let go
}

TEST_F(HeldItemTest, TheOverlayIsChosenAgainOnlyWhenTheItemStateKeyChanges) {
    ItemStates::Set(owner.typeKey, 0x125083191daf6f61);
    C5::Update(component);
    EXPECT_FLOAT_EQ(overlay->value, 1.0f);
    const uint32_t sets = overlay->setCount;
    C5::Update(component);
    EXPECT_EQ(overlay->setCount, sets);                // the same key: nothing chosen again
    ItemStates::Set(owner.typeKey, C5::kNoItemState);  // counts as none
    C5::Update(component);
    EXPECT_FLOAT_EQ(overlay->value, 0.0f);
    EXPECT_EQ(component->overlayKey, 0u);
    C5::Update(component);
    EXPECT_EQ(overlay->setCount, sets + 1);
}

TEST_F(HeldItemTest, ASnapshotIsReadOnlyInTheFrameOfItsStore) {
    alignas(16) static unsigned char block[sizeof(FrameState)];
    FrameState* state = FrameState::Construct(block);
    ServiceLocator::Register(kFrameStateServiceId, state, sizeof(FrameState));
    uint64_t out[3] = {};
    EXPECT_FALSE(C5::ReadSnapshot(component, out));
    C5::TakeSnapshot(component, 1, 2, 3);
    EXPECT_TRUE(C5::ReadSnapshot(component, out));
    EXPECT_TRUE(C5::ReadSnapshot(component, out));
    EXPECT_EQ(out[2], 3u);
    ++state->frameCounter;
    EXPECT_FALSE(C5::ReadSnapshot(component, out));
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    state->~FrameState();
}

TEST_F(HeldItemTest, TheRequestWordFollowsItemEventsAndStartsOverWithNoItemHeld) {
    C5::OnItemEventA(component);
    EXPECT_EQ(component->requestState, 0);  // no request: events change nothing
    C5::OnItemRequest(component, 9);
    EXPECT_EQ(component->requestState, 2);
    EXPECT_FALSE(C5::RequestDone(component));
    C5::OnItemEventB(component);
    EXPECT_EQ(component->requestState, 2);  // only from a ready state
    component->requestState = 16;
    C5::OnItemEventVector(component, true, {1, 2, 3, 0});
    EXPECT_EQ(component->requestState, 10);
    EXPECT_FLOAT_EQ(component->requestVector.y, 2.0f);
    C5::Update(component);  // nothing held
    EXPECT_EQ(component->requestState, 0);
    EXPECT_TRUE(C5::RequestDone(component));
}

TEST_F(HeldItemTest, AGoneItemReadsAsNoneAndDroppingResetsThePose) {
    auto* item = new Character;
    C5::SetHeldItem(component, item, 0x77);
    EXPECT_TRUE(C5::HoldsAny(component));
    delete item;
    EXPECT_FALSE(C5::HoldsAny(component));
    pose->value = 1.0f;
    C5::DropAll(component);
    EXPECT_FLOAT_EQ(pose->value, 0.0f);
    C5::AddToCounter(component, -3);
    EXPECT_EQ(component->counter, 0);
}

}  // namespace
