/*
 * Brings a character to a destination in up to two stages: a walk to a free interaction point,
 * where it waits for the coordinator's move role, and then the move to the destination itself.
 * IsWorthMoving decides both whether to start and, on each update, whether to go on, with a
 * different factor for each. It shares ComputeDestination with the destination state, so the place
 * that is tested and the place that is walked to are found in the same way. A role taken in the
 * first stage is kept through the second and given up in End.
 */
#include "behaviour/modules/behaviour_module29.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_area.h"
#include "character/class/character_parts.h"
#include "character/core/character_definition.h"
#include "engine/interaction/interaction.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/platform/session.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/area_pool.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task69b1.h"

namespace {

using Module = BehaviourModule29;

// Bit 1 of the entity's first flag byte: the character is sent to its destination entity.
constexpr uint8_t kSentToDestination = 0x02;

// The record must not be null; ComputeDestination tests it before calling.
Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform place;
    return record->GetPosition(&place)->transform.position;
}

// The point of an area: its marker's when it has one, else its own.
Vec4 AreaPoint(const Area* area) {
    return area->marker != nullptr ? MarkerObject::GetTransform(area->marker)->position
                                   : area->transform.position;
}

// False when there is no task, when the current one is not a move and when the move has stopped,
// so callers cannot tell from it whether the character arrived.
bool IsMoveRunning(const Character* character) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType()) &&
           ModuleSteps::IsRunning(task);
}

// The settings both walks share. No destination is set here; each state fills in its own.
MoveToTaskParams MoveDefaults() {
    MoveToTaskParams move;
    MoveToTaskParams::Init(&move);
    move.controllerRequest = ControllerRequest{};
    move.controllerRequest.type = Module::kMoveController;
    move.limitA = move.limitB = Module::kMoveSeconds;
    move.settings.moveMode = 1;
    return move;
}

// Passes through three phases: starting the walk, walking, and standing at the point until the
// role can be taken. It reports itself idle throughout, so waiting for the role does not end the
// module.
class PointStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override { started = 0; }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        Character* c = Owner();
        if (started == 0) {
            StartWalk(c);
            return true;
        }
        if (IsMoveRunning(c)) return true;
        ActorCoordinator* coordinator = CoordinatorOf(c);
        WorldEntity* entity = EntityOf(c);
        // TakeRole comes last because it changes the coordinator: it must run only when every
        // other condition holds. If one of them fails, the character stays where it is and the
        // whole chain is tried again on the next tick. The wait must be exceeded, not just
        // reached.
        if (!IsCharacterInStateA(c) || NowOf(entity) - RoleStampOf(c) <= Module::kRoleWait ||
            coordinator == nullptr ||
            !ActorCoordinator::IsRoleWanted(coordinator, entity, Module::kMoveRole) ||
            !ActorCoordinator::TakeRole(coordinator, entity, Module::kMoveRole, 0))
            return true;
        Module::EnterDestinationMoveState(TheModule());
        return true;
    }

    uint8_t started = 0;

private:
    void StartWalk(Character* c) {
        InteractionRecord point;
        InteractionRecord::Init(&point);
        // The search has not delivered yet; started stays 0, so the next tick asks again.
        if (!FindFreeInteractionPointOf(c, Module::kPointKind, &point, false, nullptr, false)) return;
        // The search has answered but there is no point to go to, so the character heads for its
        // destination at once, without taking the role.
        if (!InteractionRecord::IsValid(&point)) {
            Module::EnterDestinationMoveState(TheModule());
            return;
        }
        MoveToTaskParams move = MoveDefaults();
        EngineObject* object = InteractionRecord::GetObject(&point);
        move.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
        Transform at;
        InteractionRecord::GetTransform(&point, &at);
        move.destination = LocationRef::At(at.position);
        ModuleSteps::PushTask(c, MoveToTaskParams::kTypeId, move);
        started = 1;
    }
};

// Step's result doubles as the idle answer: goOn turns false when no destination can be found or
// the move no longer runs, and IsIdle reports that until the next tick.
class DestinationStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override { started = 0; }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool Tick() override { return goOn = Step(); }
    bool IsIdle() const override { return goOn; }

    uint8_t started = 0;

private:
    bool Step() {
        Character* c = Owner();
        // The destination is computed once, before the task is pushed. Later ticks only watch the
        // task, so this state does not follow a target that moves meanwhile.
        if (started != 0) return IsMoveRunning(c);
        Vec4 destination;
        if (!Module::ComputeDestination(c, &destination)) return false;
        Task69B1Params params;
        Task69B1Params::Init(&params);
        const MoveToTaskParams move = MoveDefaults();
        params.move.controllerRequest = move.controllerRequest;
        params.move.limitA = params.move.limitB = move.limitA;
        params.move.settings.moveMode = 1;
        Transform wanted{destination, Quat{}};
        Transform goal;
        // IsWorthMoving makes this same call with the same arguments and accepts the move only if
        // the resulting goal is a valid location.
        ComputeMoveDestinationOf(c, &goal, wanted, 0);
        params.move.destination = LocationRef::At(goal.position);
        // Added to the flags Init has set, which stay as they are.
        params.action.flags |= Task8888Params::kEnabled;
        ModuleSteps::PushTask(c, Task69B1Params::kTypeId, params);
        started = 1;
        return true;
    }

    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule29::kGoToPointState =
    MakeStateDescriptor<PointStateObject>("BehaviourModule29::GoToPointState");
const StateDescriptor BehaviourModule29::kDestinationMoveState =
    MakeStateDescriptor<DestinationStateObject>("BehaviourModule29::DestinationMoveState");

size_t BehaviourModule29::GetLargestStateSize() const {
    return ModuleSteps::LargestState({kGoToPointState, kDestinationMoveState});
}

bool BehaviourModule29::EnterGoToPointState(BehaviourModule29* module) {
    return StateRunner::SwitchTo(&module->runner, &kGoToPointState);
}

bool BehaviourModule29::EnterDestinationMoveState(BehaviourModule29* module) {
    return StateRunner::SwitchTo(&module->runner, &kDestinationMoveState);
}

// Tries four sources in order: the entity the character is sent to, the point of its area, its
// area destination entity, and the position in its primary knowledge record. The first two are
// returned as they are; only the last two are checked against the navigation data. It returns
// false, with out untouched, only when the record is needed and missing.
bool BehaviourModule29::ComputeDestination(Character* character, Vec4* out) {
    if ((EntityOf(character)->flags & kSentToDestination) != 0) {
        // A handle that no longer resolves is not a failure; the search goes on with the area.
        if (const WorldEntity* target = DestinationHandleOf(character)->Resolve()) {
            *out = ModuleSteps::WorldPosition(target);
            return true;
        }
    }
    AreaHandle area;
    if (IsAreaHandleValid(*GetCharacterAreaHandle(character, &area))) {
        if (const Area* record = AreaPool::Get(GetAreaPool(), area)) {
            *out = AreaPoint(record);
            return true;
        }
    }
    const WorldEntity* target =
        HasCharacterAreaDestination(character) ? DestinationHandleOf(character)->Resolve() : nullptr;
    if (target != nullptr) {
        *out = ModuleSteps::WorldPosition(target);
    } else {
        const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
        if (record == nullptr) return false;
        *out = RecordPosition(record);
    }
    // Off the navigation data the character heads for its query's own origin instead.
    const NavigationQuery* query = NavigationQueryOf(character);
    if (!NavigationQueries::Project(query, *out, nullptr, kProjectionRadius)) *out = query->origin;
    return true;
}

// The factor scales the distance at which moving stops being worthwhile, which lets starting and
// continuing use different thresholds.
bool BehaviourModule29::IsWorthMoving(Character* character, float factor) {
    if (DefinitionOf(character)->movesToDestination == 0) return false;
    if (!IsModuleEnabledFor(character, kRequiredSlot)) return false;
    // In a networked session only the authority judges the knowledge record; the other machines
    // skip this test and go by the remaining ones.
    if (!IsNetworkedSession() || Session::IsAuthority()) {
        const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
        if (record == nullptr || record->AllowsLinkEvent()) return false;
    }
    Vec4 destination;
    if (!ComputeDestination(character, &destination)) return false;
    const float d = Distance3(destination, ModuleSteps::WorldPosition(EntityOf(character)));
    // With a threshold of 10, a destination 9 away is too near to bother with, while one exactly
    // 10 away still counts as worth the move.
    if (AreaRadiusValueOf(character) * kRadius * factor > d) return false;
    Transform wanted{destination, Quat{}};
    Transform goal;
    ComputeMoveDestinationOf(character, &goal, wanted, 0);
    return LocationRef::IsValid(LocationRef::At(goal.position));
}

bool BehaviourModule29::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return IsWorthMoving(character, kActivateFactor);
}

bool BehaviourModule29::Update(Character* character) {
    // The distance test runs again on each update, so coming close enough ends the module even
    // while a move task is still running.
    if (!IsWorthMoving(character, kContinueFactor) || stopRequested != 0) return false;
    return IsIdle(this);
}

void BehaviourModule29::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    EnterGoToPointState(this);
    SetModeCodeOf(character, 2, -1);
}

void BehaviourModule29::End(Character* character) {
    stopRequested = 0;
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, false);
    // Done whichever state the module ends in, so that the role does not stay with a character
    // that has stopped moving.
    if (ActorCoordinator* coordinator = CoordinatorOf(character))
        ActorCoordinator::DropRole(coordinator, EntityOf(character), kMoveRole);
}

uint64_t BehaviourModule29::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 29 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule29>(29);
