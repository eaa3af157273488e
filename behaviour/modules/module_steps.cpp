/*
 * Reads a character's tasks, named values and position, and starts or cancels its tasks, on behalf
 * of the module kinds. The task helpers go through the character's task controller, and a
 * character without one simply has no current task, cancels nothing and refuses a push.
 * WalkToPoint builds a move record and hands it down through PushTask to PushTaskRecord, the one
 * place here that pushes.
 */
#include "behaviour/modules/module_steps.h"

#include <cmath>

#include "behaviour/behaviour_module.h"
#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "engine/interaction/interaction.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "events/sorted_key_vector.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace ModuleSteps {

// A runner with no current state object is in no state, so a null descriptor does not match it
// either.
bool IsInState(const StateRunner& runner, const StateDescriptor* state) {
    return runner.GetCurrent() != nullptr && runner.GetCurrentDescriptor() == state;
}

GameTime Now(const BehaviourModule* module) {
    return BehaviourModule::GetOwnerClock(module)->now;
}

TaskNode* CurrentTask(const Character* character) {
    TaskController* controller = TaskControllerOf(character);
    return controller != nullptr ? TaskControllerBase::GetCurrentState(controller) : nullptr;
}

TaskNode* CurrentTaskOfType(const Character* character, uint64_t type) {
    TaskNode* task = CurrentTask(character);
    return task != nullptr && task->descriptor != nullptr && task->descriptor->TypeId() == type ? task
                                                                                                : nullptr;
}

// Values 2 and 3 (binary 10 and 11) share the tested bit, while 0 and 1 lack it. A null task
// counts as not running.
bool IsRunning(const TaskNode* task) {
    return task != nullptr && (TaskNode::GetStatus(task) & 2) == 0;
}

void CancelTask(Character* character) {
    if (TaskController* controller = TaskControllerOf(character))
        TaskControllerBase::CancelCurrent(controller);
}

// The location is passed on because its default argument is evaluated at the call, so the push
// carries the caller's line instead of this one. The size must be that of the record params points
// to.
bool PushTaskRecord(Character* character, uint64_t type, const void* params, size_t size,
                    std::source_location loc) {
    TaskController* controller = TaskControllerOf(character);
    return controller != nullptr && TaskControllerBase::Push(controller, 2, type, params, size, loc);
}

// A refused request is dropped without a result, so a caller cannot tell from here whether it was
// taken.
void ActivateSlotOne(Character* character, const ControllerRequest& request, float seconds,
                     std::source_location loc) {
    if (ControllerSlotsOf(character) == nullptr || !CanCharacterUseControllerSlot(character, 1, request))
        return;
    ControllerSlots::ActivateInBothBanks(ControllerSlotsOf(character), 1, request, seconds, loc);
}

Character* AsCharacter(WorldEntity* entity) {
    return CastToCharacter(entity);
}

// The weight scales the height difference before squaring: from the origin to (3, 2, 0) with
// weight 2 it is sqrt(9 + 16) = 5. Weight 0 gives the horizontal distance.
float WeightedDistance(const Vec4& a, const Vec4& b, float verticalWeight) {
    const float x = a.x - b.x, y = (a.y - b.y) * verticalWeight, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

bool HasNamedFlag(Character* character, uint64_t key) {
    LockedKeyVector* values = NamedValuesOf(character);
    if (values == nullptr) return false;
    TypedValue value;
    return LockedKeyVector::TryGetValue(values, &key, &value) && value.payload[0] != 0;
}

Vec4 WorldPosition(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

bool MayActGateHolds(const Character* character) {
    return IsCharacterIncapacitated(character);
}

void SetTravelFlag(WorldEntity* entity, bool on) {
    entity->stateFlags = on ? entity->stateFlags | kTravelFlag : entity->stateFlags & ~kTravelFlag;
}

bool WalkToPoint(Character* character, const InteractionRecord& point) {
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, MoveToTaskParams::kTypeId);
    EngineObject* object = InteractionRecord::GetObject(&point);
    // The position below is filled in whether or not the point has an object; without one the
    // record carries kNone and the position alone.
    params.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
    Transform at;
    InteractionRecord::GetTransform(&point, &at);
    params.destination = LocationRef::At(at.position);
    params.settings.intSettingA = 0;
    params.settings.moveMode = 1;
    return PushTask(character, MoveToTaskParams::kTypeId, params);
}

}  // namespace ModuleSteps
