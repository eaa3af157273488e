/*
 * Checks how a light slot component is created, attached, updated and freed, and what a bare
 * component root does by default. In the fixture tests a value goes in through the owner's
 * animation component, and Update then refreshes the component's value state and passes the value
 * to the animation graph node if one was added. The node's counters show how often it was handed a
 * value or given weights. The creation and root tests run on a recording heap pushed for their
 * scope, which reveals freed sizes and can refuse memory.
 */
#include "world/light_slot2_component.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"

namespace {

constexpr uint64_t kUnset = ValueState::kUnsetKey;

// The default heap's memory, with the size of every free and a refusal on request.
class RecordingHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        if (refuse) return nullptr;
        return GetDefaultAllocator()->Alloc(size, alignment);
    }
    void Free(void* block, size_t size, size_t alignment) override {
        lastFreeSize = size;
        GetDefaultAllocator()->Free(block, size, alignment);
    }

    bool refuse = false;
    size_t lastFreeSize = 0;
};

// Pops the heap in its destructor, so a failed ASSERT that returns early cannot leave the pushed
// heap current for later tests. The heap must be declared before this object, so that it outlives
// the scope.
class ScopedHeap {
public:
    explicit ScopedHeap(Allocator* heap) { HeapScope::Push(heap); }
    ~ScopedHeap() { HeapScope::Pop(); }
};

class LightSlot2ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        component_ = LightSlot2Component::Create();
        ASSERT_NE(component_, nullptr);
        component_->Attach(&owner_, nullptr);
        animation_ = Entity::CreateAnimationComponent(&owner_);
    }
    void TearDown() override {
        delete component_;
        // owner_ is a fixture member, so its state is dropped here before the address it was made
        // for goes away.
        Entity::ForgetState(&owner_);
    }

    void GiveValue(uint64_t key, float x) {
        AnimationComponent::SetComponentValue(animation_, component_, ValueState::Value{{x, 0, 0, 0}, key});
    }

    ScopedAssertThrow assertThrow_;
    WorldEntity owner_;
    LightSlot2Component* component_ = nullptr;
    AnimationComponent* animation_ = nullptr;
};

TEST(LightSlot2ComponentCreate, GivesAZeroFilledComponentOrNull) {
    RecordingHeap heap;
    ScopedHeap scope(&heap);
    LightSlot2Component* component = LightSlot2Component::Create();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->entity, nullptr);
    EXPECT_EQ(component->argument, nullptr);
    const ValueState zero{};
    EXPECT_EQ(std::memcmp(&component->valueState, &zero, sizeof(zero)), 0);
    // Deleting through the base reaches the derived type's destructor, and the size passed to the
    // heap must be that of the whole component, not of LogicComponent.
    delete static_cast<LogicComponent*>(component);
    EXPECT_EQ(heap.lastFreeSize, sizeof(LightSlot2Component)) << "freed through the root with its own size";

    heap.refuse = true;
    EXPECT_EQ(LightSlot2Component::Create(), nullptr);
}

TEST(LightSlot2ComponentAttach, TheFirstAttachMakesTheValueStateAfresh) {
    LightSlot2Component* component = LightSlot2Component::Create();
    ASSERT_NE(component, nullptr);
    // Values that neither a zero fill nor a fresh state would hold, so the checks below can tell
    // that Attach rebuilt the state.
    component->valueState.value.key = 5;
    component->valueState.refreshes = 3;
    component->valueState.word = 7;
    WorldEntity owner;
    component->Attach(&owner, nullptr);
    EXPECT_EQ(component->valueState.value.key, 0u);
    EXPECT_EQ(component->valueState.word, 0u);
    EXPECT_EQ(component->valueState.refreshes, 0u);
    // The rebuilt state is not all zero: the value's key is 0 while keyD holds the unset key.
    EXPECT_EQ(component->valueState.keyD, kUnset);
    delete component;
}

TEST_F(LightSlot2ComponentTest, AttachingMarksTheKeysUnsetOnceAndASecondAttachChangesNothing) {
    EXPECT_EQ(component_->entity, &owner_);
    EXPECT_EQ(component_->valueState.keyA, kUnset);
    EXPECT_EQ(component_->valueState.keyB, kUnset);
    EXPECT_EQ(component_->valueState.keyD, kUnset);
    component_->valueState.word = 9;
    component_->valueState.value.key = 5;
    WorldEntity other;
    // The marks just written to word and value.key would be lost if this attach rebuilt the value
    // state.
    component_->Attach(&other, &other);
    EXPECT_EQ(component_->entity, &other) << "the root's attach always runs";
    EXPECT_EQ(component_->valueState.word, 9u);
    EXPECT_EQ(component_->valueState.value.key, 5u);
}

TEST_F(LightSlot2ComponentTest, WithoutTheNodeTheValueStateIsStillRefreshedAndNothingHandedOver) {
    GiveValue(7, 1.0f);
    component_->Update();
    component_->Update();
    EXPECT_EQ(component_->valueState.refreshes, 2u);
    ValueState::Value value;
    // GetValue fills the caller's value and returns a pointer to one, so the key is read through
    // the result and the payload from the local.
    EXPECT_EQ(LightSlot2Component::GetValue(component_, &value)->key, 7u);
    EXPECT_EQ(value.payload.x, 1.0f);
}

TEST_F(LightSlot2ComponentTest, ANewValueIsHandedToTheNodeOnceAndAnEmptyOneLetsTheNodeGo) {
    AnimGraphNode* node = AnimationComponent::AddNode(animation_, LightSlot2Component::kNodeName);
    GiveValue(7, 1.0f);
    component_->Update();
    EXPECT_EQ(node->handOvers, 1u);
    EXPECT_EQ(node->state.value.key, 7u);
    EXPECT_EQ(node->state.value.payload.x, 1.0f);
    EXPECT_EQ(node->weightA, LightSlot2Component::kWeight);
    EXPECT_EQ(node->weightB, LightSlot2Component::kWeight);
    EXPECT_EQ(node->weightMode, 1);

    // The node's key equals the value's: nothing is handed again.
    component_->Update();
    EXPECT_EQ(node->handOvers, 1u);
    EXPECT_EQ(node->weightCalls, 1u);

    // The unset key reads as no key: the node is let go, nothing handed.
    GiveValue(kUnset, 2.0f);
    // The payload of 2 must not reach the node; the key alone decides that the value is empty.
    component_->Update();
    EXPECT_EQ(node->handOvers, 1u);
    EXPECT_EQ(node->weightCalls, 2u);
    // Letting go takes only the first weight to 0; weightB stays at kWeight.
    EXPECT_EQ(node->weightA, 0.0f);
    EXPECT_EQ(node->weightB, LightSlot2Component::kWeight);
}

TEST(ComponentRootTest, ABareRootHasTheDefaultsAndFreesItsOwnSize) {
    RecordingHeap heap;
    ScopedHeap scope(&heap);
    auto* root = new ComponentRoot();
    const bool answers[] = {root->IsActive(),      root->IsBusy(),      root->BlocksOwner(),
                            root->WantsLateStep(), root->TakesEvent(1), root->IsVisible()};
    for (bool answer : answers) EXPECT_FALSE(answer);
    EXPECT_EQ(root->GetStateKey(), 0u);
    EXPECT_EQ(root->GetFlagWord().low, 0u);
    root->Tick();
    root->Refresh();
    root->LateFrameWork();
    root->Detach();
    root->Suspend();
    root->Resume();
    root->Reset();
    root->OnEvent(1);
    root->OnOwnerMoved(Vec4{});
    root->DebugDraw();
    root->Relocate(0, nullptr, nullptr);
    // The table's start attaches it, its frame work is the update.
    WorldEntity owner;
    root->Start(&owner, 0);
    EXPECT_EQ(root->entity, &owner);
    root->FrameWork();
    delete static_cast<LogicComponent*>(root);
    EXPECT_EQ(heap.lastFreeSize, sizeof(ComponentRoot));
}

}  // namespace
