/*
 * Drives CharacterComponent26 with two animated characters and checks what it writes to its owner:
 * position, animation state, mirror records and a bit in flags2. SetTarget comes first, FrameWork
 * or Update then carries the target's active state and place over to the owner, and Detach clears
 * the mark and switches the owner's own animation back on. The tests reach the animation and
 * entity records through static calls, so the fixture forgets or resets them after each test. Two
 * further tests cover memory: what Destroy gives back, and what Create returns when the heap
 * refuses.
 */
#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "character/class/tests/failing_heap.h"
#include "components/character_component26.h"
#include "components/component_frame_work.h"
#include "engine/animation/anim_graph_states.h"
#include "engine/animation/anim_layer_node.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash_append.h"
#include "engine/memory/memory.h"
#include "engine/motion/entity_follow.h"
#include "engine/world/entity_state.h"

namespace {

struct ComponentDeleter {
    // Passes 1 because bit 0 makes Destroy return the memory as well; with 0 the block would stay
    // allocated.
    void operator()(CharacterComponent26* component) const { CharacterComponent26::Destroy(component, 1); }
};

// An owner and the entity it mirrors, both animated; the mirrored graph's asset knows two
// states and plays the first.
class MirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ownAnimation_ = Entity::CreateAnimationComponent(&owner_);
        AnimationComponent* animation = Entity::CreateAnimationComponent(target_.get());
        graph_ = AnimationComponent::GetGraph(animation);
        // kWalk is added before kRun; the tests expect lastStateIndex 1 for the first and 2 for
        // the second.
        AnimGraph::AddKnownState(graph_, kWalk);
        AnimGraph::AddKnownState(graph_, kRun);
        walk_.nameHash = kWalk;
        walk_.normalisedTime = 0.25f;
        walk_.playTime = 0.5f;
        run_.nameHash = kRun;
        run_.normalisedTime = 0.75f;
        run_.playTime = 1.5f;
        graph_->activeState = &walk_;
        target_->nameHash = 0x1234;
        target_->transform.position = Vec4{3, 0, 4, 1};
        component_.reset(CharacterComponent26::Create(&owner_));
        ASSERT_NE(component_, nullptr);
        Entity::ResetFollowers();
    }
    void TearDown() override {
        Entity::ForgetState(&owner_);
        // A test may already have destroyed the target, in which case it has forgotten its state
        // itself.
        if (target_) Entity::ForgetState(target_.get());
        AnimGraphStates::Reset();
        AnimLayers::Reset();
        Entity::ResetFollowers();
    }

    static constexpr uint64_t kWalk = 0x1001;
    static constexpr uint64_t kRun = 0x1002;
    ScopedAssertThrow assertThrow_;
    Character owner_;
    // Held by pointer so that a test can destroy the target while the component is still attached
    // to it.
    std::unique_ptr<Character> target_ = std::make_unique<Character>();
    AnimationComponent* ownAnimation_ = nullptr;
    AnimGraph* graph_ = nullptr;
    AnimState walk_{};
    AnimState run_{};
    // Declared last, so it is destroyed first, while owner_ still exists.
    std::unique_ptr<CharacterComponent26, ComponentDeleter> component_;
};

// A null target still switches the owner's animation off and sets the flag; only IsAttached tells
// the two cases apart. Detach undoes both effects.
TEST_F(MirrorTest, AttachingSwitchesTheOwnAnimationOffAndMarksTheOwnerEvenForNoEntity) {
    component_->SetTarget(nullptr);
    EXPECT_FALSE(component_->IsAttached());
    EXPECT_FALSE(Entity::IsOwnAnimationEnabled(&owner_));
    EXPECT_NE(owner_.flags2 & CharacterComponent26::kTargetSetFlag, 0);
    component_->SetTarget(target_.get());
    EXPECT_TRUE(component_->IsAttached());
    component_->Detach();
    EXPECT_FALSE(component_->IsAttached());
    EXPECT_TRUE(Entity::IsOwnAnimationEnabled(&owner_));
    EXPECT_EQ(owner_.flags2 & CharacterComponent26::kTargetSetFlag, 0);
}

TEST_F(MirrorTest, TheMirrorStateIsRequestedAgainOnlyWhenTheMirroredStateChanges) {
    component_->SetTarget(target_.get());
    AnimGraph* own = AnimationComponent::GetGraph(ownAnimation_);
    graph_->recordCount = 2;
    // The fixture does not reset this counter, so the test compares against its value before the
    // call.
    const uint64_t before = ComponentFrameWork::Count(CharacterComponent26::kSlot);
    component_->FrameWork();
    EXPECT_EQ(ComponentFrameWork::Count(CharacterComponent26::kSlot), before + 1);
    EXPECT_EQ(AnimGraphStates::CountDirectPlays(own), 1u);
    EXPECT_EQ(component_->lastStateIndex, 1);
    const AnimState* mirror = AnimGraph::GetActiveState(own);
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->nameHash, CharacterComponent26::kMirrorState);
    EXPECT_EQ(mirror->normalisedTime, 0.25f) << "started where the mirrored state is";
    EXPECT_EQ(mirror->playTime, 0.5f) << "kept at the mirrored state's play time";
    EXPECT_EQ(AnimLayers::GetSyncRecord(ownAnimation_)->mirrorIndex, 1);
    EXPECT_EQ(owner_.transform.position, target_->transform.position);
    EXPECT_EQ(AnimGraphStates::GetMirrorRecord(ownAnimation_)->name, ContinueNameHash(0x1234, "_mirror"));
    EXPECT_EQ(AnimGraphStates::GetMirrorRecord(ownAnimation_)->level, 2);

    // Only the time moves here: the new 0.9 must reach the owner's graph although no second play
    // is requested.
    walk_.playTime = 0.9f;
    component_->Update();
    EXPECT_EQ(AnimGraphStates::CountDirectPlays(own), 1u) << "same state: no new request";
    EXPECT_EQ(AnimGraph::GetActiveState(own)->playTime, 0.9f);

    // A different active state brings a second request, which starts at run_'s 0.75 and not at the
    // beginning.
    graph_->activeState = &run_;
    component_->Update();
    EXPECT_EQ(AnimGraphStates::CountDirectPlays(own), 2u);
    EXPECT_EQ(AnimGraph::GetActiveState(own)->normalisedTime, 0.75f);
    EXPECT_EQ(AnimGraph::GetActiveState(own)->playTime, 1.5f);
    EXPECT_EQ(component_->lastStateIndex, 2);
}

TEST_F(MirrorTest, AGoneEntityMakesTheUpdateDoNothingAndTheMarkStaysUntilDetached) {
    component_->SetTarget(target_.get());
    Entity::ForgetState(target_.get());
    target_.reset();
    // Differs from the target's last position (3, 0, 4), so a late copy would be noticed.
    owner_.transform.position = Vec4{1, 0, 1, 1};
    component_->Update();
    EXPECT_EQ(AnimGraphStates::CountDirectPlays(AnimationComponent::GetGraph(ownAnimation_)), 0u);
    EXPECT_EQ(Entity::CountFollows(), 0u);
    EXPECT_EQ(owner_.transform.position, (Vec4{1, 0, 1, 1}));
    EXPECT_NE(owner_.flags2 & CharacterComponent26::kTargetSetFlag, 0);
    component_->Detach();
    EXPECT_EQ(owner_.flags2 & CharacterComponent26::kTargetSetFlag, 0);
}

// Bit 0 of the flags decides whether the memory goes back: without it the caller keeps it.
TEST(CharacterComponent26Destroy, FreesTheMemoryOnlyWhenBitZeroIsSet) {
    ScopedAssertThrow assertThrow;
    Character owner;
    Allocator* heap = HeapScope::Current();
    // Values 2 and 3 set bit 1 as well and behave like 0 and 1, so bit 0 alone decides.
    for (uint32_t flags : {0u, 2u, 1u, 3u}) {
        CharacterComponent26* component = CharacterComponent26::Create(&owner);
        ASSERT_NE(component, nullptr);
        const size_t before = heap->BytesInUse();
        CharacterComponent26::Destroy(component, flags);
        if ((flags & 1u) != 0) {
            EXPECT_LT(heap->BytesInUse(), before) << flags;
            continue;
        }
        EXPECT_EQ(heap->BytesInUse(), before) << flags;
        // After flags 0 or 2 the block is still the caller's; without this call it would leak.
        LogicComponent::operator delete(component, sizeof(CharacterComponent26));
    }
}

TEST(CharacterComponent26Create, ARefusedAllocationGivesNoComponent) {
    ScopedAssertThrow assertThrow;
    // Built before the failing heap is put in scope, so the refused allocation is one made by
    // Create.
    Character owner;
    FailingHeap heap;
    heap.FailAllocation(1);
    ScopedHeap scope(&heap);
    EXPECT_EQ(CharacterComponent26::Create(&owner), nullptr);
}

}  // namespace
