#include <gtest/gtest.h>

#include "behaviour/modules/behaviour_module54.h"
#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

constexpr uint64_t kDefinitionName = 0x5ca7000000000054;

// A character whose definition may allow the feature, with module 54 attached.
class Module54Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        owner_ = Spawn();
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&owner_->taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        BehaviourModule::Init(&module_, owner_, 54);
    }
    void TearDown() override {
        StateRunner::Destroy(&module_.runner);
        TaskControllerBase::Clear(owner_->taskController);
        NamedRef::InitEmpty(&owner_->taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        PopulationFixture::TearDown();
    }
    TaskNode* Current() const { return TaskControllerBase::GetCurrentState(owner_->taskController); }

    ScopedAssertThrow assertThrow_;
    CharacterDefinition definition_{};
    Character* owner_ = nullptr;
    BehaviourModule54 module_;
};

TEST_F(Module54Test, ActivatesOnlyWhereTheDefinitionAllowsTheFeature) {
    uint64_t value = 7;
    EXPECT_FALSE(module_.CanActivate(owner_, &value));
    EXPECT_EQ(value, 0u);
    definition_.flagBytes[4] = 1;
    EXPECT_TRUE(module_.CanActivate(owner_, &value));
}

// Activation hands the watch task over; a running task is left alone, a finished one is
// replaced in the same update; after a switch request the update ends the module, with a task
// or without one, and the end clears the controller. A new activation goes on again.
TEST_F(Module54Test, KeepsOneWatchTaskRunningUntilAskedToStop) {
    ControllerSlots* slots = owner_->controllerSlots;
    ASSERT_NE(slots, nullptr);
    ControllerRequest held;
    held.hasParams = 0;
    held.type = 0x176112caa3b9e8c;  // a controller some other behaviour left in slot 6
    ControllerSlots::ActivateInBothBanks(slots, BehaviourModule54::kControllerSlot, held, 5.0f);
    module_.Activate(owner_, 0, 0);
    EXPECT_NE(slots->bankA[BehaviourModule54::kControllerSlot].type, held.type) << "slot 6 given back";
    EXPECT_NE(slots->bankB[BehaviourModule54::kControllerSlot].type, held.type);
    TaskNode* first = Current();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<Task9ECA*>(first), nullptr);
    EXPECT_EQ(first->mode, 2) << "handed over at the modules' rank";

    EXPECT_TRUE(module_.Update(owner_));
    EXPECT_EQ(Current(), first) << "a running task stays";

    TaskNode::Finish(first, 0);
    ASSERT_TRUE(TaskNode::HasEnded(Current()));
    EXPECT_TRUE(module_.Update(owner_));
    ASSERT_NE(Current(), nullptr);
    EXPECT_FALSE(TaskNode::HasEnded(Current())) << "a finished task is replaced in the same update";

    TaskControllerBase::Clear(owner_->taskController);
    ASSERT_EQ(Current(), nullptr);
    EXPECT_TRUE(module_.Update(owner_));
    ASSERT_NE(Current(), nullptr) << "no task: handed over again";
    EXPECT_NE(dynamic_cast<Task9ECA*>(Current()), nullptr);

    module_.OnSwitchRequest(owner_, nullptr, nullptr);
    EXPECT_FALSE(module_.Update(owner_));
    module_.End(owner_);
    EXPECT_EQ(Current(), nullptr) << "the end aborts the character's tasks";
    EXPECT_FALSE(module_.Update(owner_)) << "stopped, even with no task";

    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(module_.stopRequested, 0);
    EXPECT_TRUE(module_.Update(owner_));
    EXPECT_NE(Current(), nullptr);
}

}  // namespace
