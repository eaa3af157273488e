/*
 * Sends a character to a free interaction point in a role its coordinator wants filled, then has
 * it turn to the coordinator's active member for a limited time. Activation takes the role, marks
 * the character and starts the walking state, which hands over to the watching state once its move
 * is over. Both states report through one go-on flag, and Update gives up when that flag drops, a
 * stop is requested or the role is no longer wanted. End must follow, because it gives back the
 * role, the mark, the point and the task, and clears the stop request.
 */
#include "behaviour/modules/behaviour_module21.h"

#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/interaction/interaction.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"

namespace {

using Module = BehaviourModule21;

// Null without a coordinator as well as when the coordinator finds nobody, so callers need a
// single null check.
Character* ActiveMember(const Character* character) {
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr) return nullptr;
    Character* member = nullptr;
    return ActorCoordinator::FindFirstWithActiveStatus(coordinator, &member, false);
}

void LookAtActiveMember(Character* character) {
    const Character* member = ActiveMember(character);
    if (member == nullptr) return;
    Vec4 point;
    CharacterTargetPointOf(member, &point, false, 0);
    ControllerRequest request;
    request.type = Module::kLookController;
    request.hasParams = 1;
    // The request carries its parameters as raw storage, so the point is copied in whole, and
    // hasParams above tells that they are filled.
    std::memcpy(request.params, &point, sizeof point);
    ModuleSteps::ActivateSlotOne(character, request, Module::kLookSeconds);
}

// Walks to a free point of kind 73 and claims it; false when none is free.
bool WalkToFreePoint(Character* character) {
    InteractionRecord point;
    InteractionRecord::Init(&point);
    // Both the search result and the record itself must be good before anything is pushed or
    // claimed, so a false return leaves the character unchanged.
    if (!FindFreeInteractionPointOf(character, Module::kPointKind, &point, true, nullptr, false) ||
        !InteractionRecord::IsValid(&point))
        return false;
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, Module::kMoveType);
    Transform destination;
    InteractionRecord::GetTransform(&point, &destination);
    params.destination = LocationRef::At(destination.position);
    EngineObject* object = InteractionRecord::GetObject(&point);
    // A point without an object still works: the move then has only the position to go by.
    params.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
    params.limitA = Module::kMoveSpeed;
    ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, params);
    // Claimed only once the move is pushed; End puts an empty record in its place.
    SetInteractionRecordOf(character, point, false);
    return true;
}

class StateBase : public ModuleSteps::ModuleState<Module> {
public:
    bool IsIdle() const override { return goOn; }

protected:
    bool goOn = true;
};

// Walks and then hands over, using moveIssued to tell "not yet sent" from "move over". For
// example, a tick that finds no free point leaves it 0 and the next tick searches again; a tick
// that finds one sets it to 1; the first later tick without a running move enters the watch state.
// How the move ended is not looked at.
class GoToPointStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override { moveIssued = 0; }
    bool Tick() override {
        Character* c = Owner();
        const TaskNode* move = CurrentMoveToTaskOf(c);
        if (move != nullptr && ModuleSteps::IsRunning(move)) {
            // Issued again on every tick of the walk, so the look follows a member that moves or
            // is replaced by another.
            LookAtActiveMember(c);
        } else if (moveIssued != 0) {
            Module::EnterWatchState(TheModule());
        } else if (WalkToFreePoint(c)) {
            moveIssued = 1;
        }
        return goOn = true;
    }

    uint8_t moveIssued = 0;
};

// Lasts as long as the turn task runs, up to kWatchSeconds. With no active member at entry no task
// is pushed, so unless one of that type already runs, the first tick ends the state and with it
// the module.
class WatchStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        // Stamped before the early return below, so Tick measures from this entry in either case.
        watchStart = NowOf(EntityOf(c));
        const Character* member = ActiveMember(c);
        if (member == nullptr) return;
        Task5E3EParams params;
        Task5E3EParams::Init(&params);
        params.target = EntityOf(member)->GetHandle();
        params.mode = Task5E3EParams::kTurnToEntity;
        params.runAction = 0;
        ModuleSteps::PushTask(c, Task5E3EParams::kTypeId, params);
    }
    bool Tick() override {
        Character* c = Owner();
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        // The type test matters: once another kind of task becomes current, the watch is over even
        // if time remains. A watch of exactly kWatchSeconds still goes on.
        goOn = task != nullptr && TaskNode::IsOfType(task, Task5E3E::StaticType()) &&
               ModuleSteps::IsRunning(task) &&
               TimeToSeconds(NowOf(EntityOf(c)) - watchStart) <= Module::kWatchSeconds;
        return goOn;
    }

    GameTime watchStart = 0;
};

}  // namespace

const StateDescriptor BehaviourModule21::kGoToPointState =
    MakeStateDescriptor<GoToPointStateObject>("BehaviourModule21::GoToPointState");
const StateDescriptor BehaviourModule21::kWatchState =
    MakeStateDescriptor<WatchStateObject>("BehaviourModule21::WatchState");

// A state added to this module must join this list, or the reported size may be too small for it.
size_t BehaviourModule21::GetLargestStateSize() const {
    return ModuleSteps::LargestState({kGoToPointState, kWatchState});
}

bool BehaviourModule21::EnterGoToPointState(BehaviourModule21* module) {
    return StateRunner::SwitchTo(&module->runner, &kGoToPointState);
}

bool BehaviourModule21::EnterWatchState(BehaviourModule21* module) {
    return StateRunner::SwitchTo(&module->runner, &kWatchState);
}

// False without a coordinator, so a character that loses its coordinator also fails the check in
// Update.
bool BehaviourModule21::IsRoleWanted(const Character* character) {
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    return coordinator != nullptr && ActorCoordinator::IsRoleWanted(coordinator, EntityOf(character), kRole);
}

// A pending stop request blocks a new start until End clears it. The action lock counts only here;
// a lock that comes later does not make Update stop.
bool BehaviourModule21::CanActivate(Character* character, uint64_t* /*outValue*/) {
    if (stopRequested != 0) return false;
    return IsRoleWanted(character) && !Entity::IsActionLocked(EntityOf(character));
}

bool BehaviourModule21::PermitsAction() {
    return stopRequested == 0 && owner != nullptr && IsRoleWanted(owner);
}

bool BehaviourModule21::Update(Character* character) {
    if (stopRequested != 0 || !IsRoleWanted(character)) return false;
    // Despite the name, the states answer true here while they want to go on; false comes from a
    // finished watch.
    if (!IsIdle(this)) return false;
    StateRunner::Sync(&runner);
    return true;
}

void BehaviourModule21::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    if (ActorCoordinator* coordinator = CoordinatorOf(character)) {
        // When the role can't be taken, the module stops itself through its own stop flag: no mark
        // is set and no state entered, and the next Update returns false.
        if (!ActorCoordinator::TakeRole(coordinator, EntityOf(character), kRole, 0)) {
            OnSwitchRequest(character, "", "");
            return;
        }
    }
    if (LockedKeyVector* properties = NamedValuesOf(character)) {
        SortedKeyInsertResult result;
        const uint64_t key = kMarkProperty;
        LockedKeyVector::InsertOrAssign(properties, &result, &key, TypedValue::MakeBool(true));
    }
    EnterGoToPointState(this);
}

void BehaviourModule21::End(Character* character) {
    stopRequested = 0;
    if (ActorCoordinator* coordinator = CoordinatorOf(character))
        ActorCoordinator::DropRole(coordinator, EntityOf(character), kRole);
    if (LockedKeyVector* properties = NamedValuesOf(character)) {
        const uint64_t key = kMarkProperty;
        LockedKeyVector::Remove(properties, &key);
    }
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    // Replaces the point claimed for the walk, so the character no longer holds it after the
    // module ends.
    SetInteractionRecordOf(character, empty, false);
    ModuleSteps::CancelTask(character);
}

// Only raises the flag, and the arguments are ignored. The states are not interrupted here; Update
// acts on the flag at its next call, while PermitsAction refuses at once.
uint64_t BehaviourModule21::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 21 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule21>(21);
