/*
 * Gives the default module's states their shared steps: finding, pushing and clearing tasks,
 * activating controllers, building aim requests, and cleaning up when a state ends. Nothing is
 * kept between calls; each helper looks its objects up from the character again. Where a helper
 * itself fetches a task controller, slot set or state record and finds none, it skips that step or
 * answers null or false.
 */
#include "behaviour/default_states/default_module_state.h"

#include <cstring>

#include "behaviour/character_reads.h"
#include "character/character_ops.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_flags.h"
#include "character/class/character_records.h"
#include "character/class/pose_values.h"
#include "character/core/character_group_registry.h"
#include "components/character_component19.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"

namespace {

// Aim-target modes handed to tasks, and the controllers the states ask for.
constexpr uint64_t kAimAtPosition = 0x91dad8e488ad7ddd;
constexpr uint64_t kAimAtEntity = 0x16a962aeb1c17010;
constexpr uint64_t kNoAim = 0x2118ed24947fa80b;
constexpr uint64_t kNavAgentController = 0xa1b073aa819d8bc9;

bool IsOfTypeId(const TaskNode* task, uint64_t typeId) {
    return task != nullptr && task->descriptor != nullptr && task->descriptor->TypeId() == typeId;
}

// The partner of the first member of the distinguished character's groups that takes part in
// its group: that member's linked entity, while it is alive and in action; empty otherwise.
EntityHandle FindPartner(const Character* character) {
    const auto* distinguished = CastAnyToCharacter(GetPlayerCharacter());
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    if (distinguished == nullptr || registry == nullptr) return {};
    EntityHandle partner;
    // The early returns lie before the lock. From here to the unlock the function must not return;
    // the returns inside the lambda leave only the lambda.
    registry->lock.LockShared();
    // Kept apart from partner because a deciding member may have no usable link. The search then
    // stops with an empty partner instead of going on to the next group kind.
    bool decided = false;
    for (int32_t kind = 0; kind < CharacterGroupRegistry::kKindCount && !decided; ++kind) {
        CharacterGroup* group = nullptr;
        if (!CharacterGroupRegistry::FindGroupOf(registry, distinguished, kind, &group)) continue;
        decided = CharacterGroup::AnyMember(group, [&](const GroupMember& record) {
            const auto* member = CastAnyToCharacter(record.character.Resolve());
            if (member == nullptr || member == distinguished || member == character ||
                !EntityOf(member)->IsReadyForGroup())
                return false;
            // The first member that takes part decides, whatever its partner.
            const EntityHandle link = LinkHandleOf(member);
            const WorldEntity* linked = link.Resolve();
            // The handle is kept rather than the resolved pointer, so whoever receives it has to
            // test it again before use.
            partner = linked != nullptr && !linked->IsOutOfAction() ? link : EntityHandle{};
            return true;
        });
    }
    registry->lock.UnlockShared();
    return partner;
}

}  // namespace

namespace DefaultModuleStates {

TaskNode* CurrentTask(const Character* character) {
    TaskController* controller = TaskControllerOf(character);
    return controller != nullptr ? TaskControllerBase::GetCurrentState(controller) : nullptr;
}

// Null counts as not running, so the result of CurrentTask can be passed in unchecked.
bool IsRunning(const TaskNode* task) {
    return task != nullptr && !TaskNode::HasEnded(task);
}

// Looks only at the controller's current task and compares type ids without a cast. A task of the
// right type that has ended does not count.
bool RunsTask(const Character* character, uint64_t typeId) {
    const TaskNode* task = CurrentTask(character);
    return IsOfTypeId(task, typeId) && IsRunning(task);
}

// The cast is unchecked and relies on slot 19 holding this component type. Null means the
// character has none, and callers must test for it.
CharacterComponent19* UsePointComponent(const Character* character) {
    return static_cast<CharacterComponent19*>(OwnerComponentOf(character, 19));
}

void AbortAll(Character* character) {
    if (TaskController* controller = TaskControllerOf(character)) TaskControllerBase::Clear(controller);
}

// False covers both a missing controller and a push the controller turned down; the caller cannot
// tell them apart.
bool Push(Character* character, int32_t mode, uint64_t typeId, const void* params, size_t size) {
    TaskController* controller = TaskControllerOf(character);
    return controller != nullptr && TaskControllerBase::Push(controller, mode, typeId, params, size);
}

// A character without slots, or one that may not use this slot for the request, is left as it was.
// Nothing is returned, so the caller does not learn of it.
void ActivateController(Character* character, int32_t slot, uint64_t type) {
    ControllerSlots* slots = ControllerSlotsOf(character);
    if (slots == nullptr) return;
    ControllerRequest request;
    request.type = type;
    if (!CanCharacterUseControllerSlot(character, slot, request)) return;
    ControllerSlots::ActivateInBothBanks(slots, slot, request, -1.0f);
}

void ActivateNavAgentController(Character* character) {
    if (IsNavAgentRegisteredFor(character))
        ActivateController(character, kLocomotionSlot, kNavAgentController);
}

bool HasAimByte(const Character* character) {
    const CharacterControlRecord* control = ControlOf(character);
    return control->aimOverride.overrideActive != 0 || control->aimOverride.overrideTargeted != 0;
}

// A position wins over an entity: with aimAtPosition set and a live aimEntity, the request carries
// the position. An entity that is no longer live falls through to the no-aim request, which sets
// no parameters.
ControllerRequest AimRequest(const Character* character) {
    ControllerRequest request;
    const CharacterControlRecord& control = *ControlOf(character);
    if (control.aimAtPosition != 0) {
        request.type = kAimAtPosition;
        request.hasParams = 1;
        // The parameters are copied as raw bytes, so only the request type tells a reader whether
        // they hold a position or an entity handle.
        std::memcpy(request.params, &control.aimPosition, sizeof(control.aimPosition));
    } else if (control.aimEntity.IsLive()) {
        request.type = kAimAtEntity;
        request.hasParams = 1;
        std::memcpy(request.params, &control.aimEntity, sizeof(control.aimEntity));
    } else {
        request.type = kNoAim;
    }
    return request;
}

// Can be called repeatedly, since it pushes only when no such task is running. The aim is read at
// the push: a later change in the control record does not reach a running task through here.
void KeepAimTask(Character* character) {
    if (RunsTask(character, Task718D::kTypeId)) return;
    Task718DParams params;
    Task718DParams::Init(&params);
    params.action.request = AimRequest(character);
    PushTask(character, params);
}

void EndMoveStateTasks(Character* character) {
    AbortAll(character);
    ResetControllerSlotOf(character, kLocomotionSlot);
    if (BehaviourStateRecord* state = BehaviourStateOf(character))
        state->flags |= BehaviourStateRecord::kModuleRan;
}

// Does everything EndMoveStateTasks does, then also resets what the move left on the character
// outside its tasks and slots.
void EndMoveRequestState(Character* character) {
    EndMoveStateTasks(character);
    SetEntityPoseScalarOne(EntityOf(character));
    SaveTransformOf(character);
    ClearOverrideIdOf(character);
}

// Unlike EndMoveStateTasks, this leaves the locomotion slot alone and instead sets the slots'
// apply flag to the caller's choice.
void EndPointStateTasks(Character* character, bool applyFlag) {
    AbortAll(character);
    if (BehaviourStateRecord* state = BehaviourStateOf(character))
        state->flags |= BehaviourStateRecord::kModuleRan;
    if (ControllerSlots* slots = ControllerSlotsOf(character))
        ControllerSlots::SetApplyFlag(slots, applyFlag);
}

void MarkArrival(Character* character, const Vec4& destination) {
    const Vec4 d = destination - EntityOf(character)->transform.position;
    // Squared lengths are compared, which avoids a root, and the edge counts as near: an offset of
    // 3, 4, 0 gives 25 and would just pass with a radius of 5.
    const bool near = Dot3(d, d) <= kArrivalRadius * kArrivalRadius;
    // Taken by reference so that the assignment below changes the character's own byte; its other
    // bits are kept.
    uint8_t& arrival = ArrivalFlagsOf(character);
    arrival = near ? arrival | kNearDestination : arrival & static_cast<uint8_t>(~kNearDestination);
}

void MarkRequestServed(Character* character) {
    if (BehaviourStateRecord* state = BehaviourStateOf(character))
        state->flags |= BehaviourStateRecord::kRequestServed;
}

// An external override is enough by itself. The module's message hold counts only while a request
// is in progress, so a hold bit left set without a request gives false.
bool DefaultAnswer(const BehaviourModule0* module, const Character* character) {
    const uint8_t requestFlags = ControlFlagsOf(character);
    return (requestFlags & BehaviourModule0::kExternalOverride) != 0 ||
           ((requestFlags & BehaviourModule0::kRequestInProgress) != 0 &&
            (module->moduleFlags & BehaviourModule0::kMessageHold) != 0);
}

// On null the request has already been ended here, so the caller has nothing left to serve. The
// partner is written in either case and may even be live when null is returned, namely when the
// component is what is lacking; go by the return value.
CharacterComponent19* DefaultModuleState::PartnerUseComponent(EntityHandle* partner) const {
    Character* character = GetCharacter();
    CharacterComponent19* component = UsePointComponent(character);
    *partner = FindPartner(character);
    if (component != nullptr && partner->IsLive()) return component;
    EndRequest();
    return nullptr;
}

}  // namespace DefaultModuleStates
