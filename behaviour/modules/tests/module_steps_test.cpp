/*
 * Exercises the helpers that modules share, one test for state tables and runners and one for
 * tasks and controller slots. The first needs no character, since a bare runner is enough; the
 * second pushes, checks and cancels a task on a real character, then files a request in slot one.
 */
#include <gtest/gtest.h>

#include "behaviour/modules/module_steps.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_controller_base.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

class QuietState : public RunnerState {};
// Two descriptors of the same state class, so only the descriptor's address can tell the states
// apart.
constexpr StateDescriptor kTable[] = {
    MakeStateDescriptor<QuietState>("first"),
    MakeStateDescriptor<QuietState>("second"),
};

TEST(ModuleSteps, TheTableAnswersInRangeAndTheRunnerIsInOnlyItsCurrentState) {
    EXPECT_EQ(ModuleSteps::StateAt(kTable, 1), &kTable[1]);
    // With two entries the valid indexes are 0 and 1; one past the end and a negative index both
    // give null.
    EXPECT_EQ(ModuleSteps::StateAt(kTable, 2), nullptr);
    EXPECT_EQ(ModuleSteps::StateAt(kTable, -1), nullptr);
    EXPECT_EQ(ModuleSteps::LargestState(kTable), sizeof(QuietState));
    int owner = 0;
    StateRunner runner;
    ASSERT_TRUE(StateRunner::Init(&runner, &owner, ModuleSteps::LargestState(kTable), 0));
    // The runner has no current state yet, and a null descriptor must still not count as a match.
    EXPECT_FALSE(ModuleSteps::IsInState(runner, nullptr)) << "no state at all";
    StateRunner::SwitchTo(&runner, &kTable[0]);
    StateRunner::Sync(&runner);
    EXPECT_TRUE(ModuleSteps::IsInState(runner, &kTable[0]));
    EXPECT_FALSE(ModuleSteps::IsInState(runner, &kTable[1]));
    StateRunner::Destroy(&runner);
}

TEST(ModuleSteps, APushedTaskRunsUntilCancelledAndSlotOneTakesTheRequest) {
    ScopedAssertThrow assertThrow;
    Character character;
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.destination = LocationRef::At(Vec4{5.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(ModuleSteps::PushTask(&character, MoveToTaskParams::kTypeId, params));
    EXPECT_TRUE(ModuleSteps::IsRunning(ModuleSteps::CurrentTask(&character)));
    ModuleSteps::CancelTask(&character);
    // Cancelling leaves no current task at all, which is why IsRunning has to accept null.
    EXPECT_EQ(ModuleSteps::CurrentTask(&character), nullptr);
    EXPECT_FALSE(ModuleSteps::IsRunning(nullptr));

    ASSERT_NE(character.controllerSlots, nullptr);
    ControllerRequest request;
    request.type = 0xa1b073aa819d8bc9;
    ModuleSteps::ActivateSlotOne(&character, request, 2.0f);
    EXPECT_EQ(character.controllerSlots->bankA[1].type, request.type);
    EXPECT_EQ(character.controllerSlots->bankB[1].type, request.type) << "both banks";
}

}  // namespace
