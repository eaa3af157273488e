/*
 * Gives a character a one-second aim controller on activation and then decides on each update
 * whether an aim task should be running. A pending stop is honoured first, then a current item
 * makes the update leave everything alone, and only after that is the aim byte read. A switch
 * request does not end the module by itself: it messages the current task and sets stopRequested,
 * and the next Update returns false. End takes back what the updates left behind, namely the task,
 * the saved transform and its mark.
 */
#include "behaviour/modules/behaviour_module59.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/default_states/default_module_state.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_flags.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule59;

// Bit 2 is the only kind bit a target may carry and still spare the facing request.
constexpr uint8_t kFacingSpareKind = 0x04;

GameTime HoldTicks() {
    // GameTime counts 2^32 ticks to a second, so 1.0 s becomes 4294967296 ticks; the product is
    // formed in double because a 32-bit integer could not hold it.
    return static_cast<GameTime>(static_cast<double>(Module::kHoldSeconds) * 4294967296.0);
}

// A running Task718D is left to go on; any other task, or one that ended, gets a fresh one.
bool RunsAimTask(const Character* character) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, Task718D::StaticType()) &&
           ModuleSteps::IsRunning(task);
}

void HandAimTask(Character* character) {
    Task718DParams params;
    Task718DParams::Init(&params, 2, -1);
    params.action.flags |= Task8888Params::kActAtOnce;
    params.action.request = DefaultModuleStates::AimRequest(character);
    TaskController* controller = TaskControllerOf(character);
    // Without this return each update would push another task over the one that is still running.
    if (RunsAimTask(character) || controller == nullptr) return;
    TaskControllerBase::Push(controller, 1, Task718DParams::kTypeId, &params, sizeof params);
}

}  // namespace

// Accepts each character and leaves outValue as the caller set it.
bool BehaviourModule59::CanActivate(Character* /*character*/, uint64_t* /*outValue*/) {
    return true;
}

void BehaviourModule59::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    stopRequested = 0;
    ControllerRequest request;
    request.type =
        (EntityOf(character)->flags & kAimControllerFlag) != 0 ? kFlaggedAimController : kAimController;
    ModuleSteps::ActivateSlotOne(character, request, kHoldSeconds);
    if (BehaviourStateRecord* state = BehaviourStateOf(character))
        state->flags |= BehaviourStateRecord::kModuleRan;
    // A kind of 0x04 masks to 0 and skips the facing request, while 0x06 leaves 0x02 and makes it,
    // as does having no target.
    const auto* target = static_cast<const EngineObject*>(EntityOf(character)->GetCurrentTarget());
    if (target == nullptr || (target->kind & ~kFacingSpareKind) != 0)
        RequestFaceDefaultOf(character, HoldTicks());
}

bool BehaviourModule59::Update(Character* character) {
    if (stopRequested != 0) return false;
    // This return comes before the task and the mark are touched, so both stay as they are while
    // an item is current.
    if (CurrentItemOf(character) != nullptr) return true;
    if (DefaultModuleStates::HasAimByte(character))
        HandAimTask(character);
    else
        ModuleSteps::CancelTask(character);
    MarkAtSavedTransform(character);
    return true;
}

uint64_t BehaviourModule59::OnSwitchRequest(Character* character, const char* /*first*/,
                                            const char* /*second*/) {
    // The message goes to the current task whatever its type, and is skipped when there is none.
    if (TaskNode* task = ModuleSteps::CurrentTask(character)) {
        TypedValue reply;
        TaskNode::SendMessage(task, &reply, kStopTaskMessage);
    }
    stopRequested = 1;
    return 0;
}

void BehaviourModule59::End(Character* character) {
    ModuleSteps::CancelTask(character);
    ClearSavedTransformOf(character);
    StatusFlagsOf(character)[kSavedMarkByte] &= static_cast<uint8_t>(~kAtSavedTransform);
}

// This only ever sets the bit; moving away again does not clear it, which is left to End.
bool BehaviourModule59::MarkAtSavedTransform(Character* character) {
    const bool near = IsNearSavedTransformOf(character);
    if (near) StatusFlagsOf(character)[kSavedMarkByte] |= kAtSavedTransform;
    return near;
}

// Filed under its slot, so a character whose type lists slot 59 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule59>(59);
