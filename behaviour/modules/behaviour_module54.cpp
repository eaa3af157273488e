/*
 * Keeps one task alive on a character's task controller with a single flag as its only state.
 * Activation resets the controller slot and pushes the task; each update pushes a fresh one once
 * the current task is missing or ended. A switch request only raises the flag, and the next update
 * then returns false.
 */
#include "behaviour/modules/behaviour_module54.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "tasks/action_tasks.h"
#include "tasks/task_controller.h"

bool BehaviourModule54::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    return CanCharacterUseFeature(character);
}

bool BehaviourModule54::Update(Character* character) {
    if (stopRequested != 0) return false;
    TaskController* controller = TaskControllerOf(character);
    const TaskNode* current =
        controller != nullptr ? TaskControllerBase::GetCurrentState(controller) : nullptr;
    // A task still in progress is left alone. A character without a controller also gets here, and
    // HandOverTask returns at once.
    if (current == nullptr || TaskNode::HasEnded(current)) HandOverTask(character);
    return true;
}

void BehaviourModule54::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // End does not clear this flag, so without the reset a reactivated module would stop at its
    // first update.
    stopRequested = 0;
    ResetControllerSlotOf(character, kControllerSlot);
    HandOverTask(character);
}

void BehaviourModule54::End(Character* character) {
    if (TaskController* controller = TaskControllerOf(character)) TaskControllerBase::Clear(controller);
}

uint64_t BehaviourModule54::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

void BehaviourModule54::HandOverTask(Character* character) {
    if (TaskControllerOf(character) == nullptr) return;
    Task9ECAParams params;
    Task9ECAParams::Init(&params);
    TaskControllerBase::Push(TaskControllerOf(character), 2, Task9ECAParams::kTypeId, &params,
                             sizeof(params));
}

// Filed under its slot, so a character whose type lists slot 54 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule54>(54);
