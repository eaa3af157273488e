/*
 * Runs one Task51FA for a character and keeps the module open while that task lasts. CanActivate
 * tries the spec in a throwaway parameter block; Activate then asks for the single state and syncs
 * the runner at once, so the push does not wait for a later sync. From there Tick stores
 * PollTask's answer, IsIdle repeats it to Update, and Exit cancels the task.
 */
#include "behaviour/modules/behaviour_module35.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "knowledge/event_tracker.h"
#include "tasks/task51fa.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule35;

class RunTaskStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override { Module::StartTask(Owner()); }
    bool Tick() override {
        goOn = Module::PollTask(Owner());
        return goOn;
    }
    void Exit() override { Module::StopTask(Owner()); }
    bool IsIdle() const override { return goOn; }

private:
    Character* Owner() const { return static_cast<Module*>(owner)->owner; }
    // Starts true so that an Update running before the first Tick does not end the module.
    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule35::kRunTaskState =
    MakeStateDescriptor<RunTaskStateObject>("BehaviourModule35::RunTaskState");

size_t BehaviourModule35::GetLargestStateSize() const {
    return sizeof(RunTaskStateObject);
}

bool BehaviourModule35::IsEligible(const Character* character) {
    return CharacterVariantD::CastAny(const_cast<Character*>(character)) != nullptr &&
           (character->flags & kEligibleFlag) != 0 && character->eventTracker != nullptr;
}

bool BehaviourModule35::ReadFirstTargetSpec(const EventTracker* tracker, Task51FAParams* out) {
    const EventTracker::TargetSpec& first = tracker->targetSpecs[EventTracker::kFirstSpec];
    if (!EventTracker::IsTargetSpecSet(first)) return false;
    Task51FAParams::FromSpec(out, first);
    return true;
}

bool BehaviourModule35::CanActivate(Character* character, uint64_t* /*outValue*/) {
    if (!IsEligible(character)) return false;
    Task51FAParams params;
    Task51FAParams::Init(&params);
    if (!ReadFirstTargetSpec(character->eventTracker, &params)) return false;
    // A set spec is not enough: one whose extraNotice is zero never starts the module.
    if (params.extraNotice == 0) return false;
    return CharacterVariantD::GetCheckFlag(static_cast<const CharacterVariantD*>(character));
}

bool BehaviourModule35::Update(Character* /*character*/) {
    return IsIdle(this);
}

void BehaviourModule35::Activate(Character* /*character*/, uint64_t /*value*/, uint64_t /*secondValue*/) {
    EnterRunTaskState(this);
    StateRunner::Sync(&runner);
}

bool BehaviourModule35::EnterRunTaskState(BehaviourModule35* module) {
    return StateRunner::SwitchTo(&module->runner, &kRunTaskState);
}

void BehaviourModule35::StartTask(Character* character) {
    Task51FAParams params;
    Task51FAParams::Init(&params);
    // The spec is read again here because CanActivate's copy is gone. If it has been unset since,
    // ReadFirstTargetSpec leaves params alone and the task is pushed with its Init values.
    if (character->eventTracker != nullptr) ReadFirstTargetSpec(character->eventTracker, &params);
    if (character->taskController == nullptr) return;
    TaskControllerBase::Push(character->taskController, 1, Task51FAParams::kTypeId, &params, sizeof params);
}

bool BehaviourModule35::PollTask(const Character* character) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    // The type is checked before the running state, so another task that takes over the controller
    // also ends the module instead of keeping it alive.
    return task != nullptr && TaskNode::IsOfType(task, Task51FA::StaticType()) &&
           ModuleSteps::IsRunning(task);
}

void BehaviourModule35::StopTask(Character* character) {
    ModuleSteps::CancelTask(character);
}

// Filed under its slot, so a character whose type lists slot 35 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule35>(35);
