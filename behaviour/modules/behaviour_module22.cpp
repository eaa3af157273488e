/*
 * Moves a character from one free interaction point to the next. CanActivate gates the start;
 * Activate takes the role, raises the event and enters the one state, whose Tick either claims a
 * point and starts a walk or holds the point it has. A reached point is remembered and given up in
 * the same tick that looks for the next one. The state keeps Tick's result in goOn and reports it
 * through IsIdle, which is what Update's own answer rests on once its checks pass. A switch
 * request just sets a bit that Update reads later.
 */
#include "behaviour/modules/behaviour_module22.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/behaviour_state_record.h"
#include "character/core/character_definition.h"
#include "engine/interaction/interaction.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/sphere_volumes.h"
#include "tasks/task12c1.h"
#include "tasks/task69b1.h"

namespace {

using Module = BehaviourModule22;

// A character without a state record counts as not suppressed.
bool IsSuppressed(const Character* character) {
    const BehaviourStateRecord* state = BehaviourStateOf(character);
    return state != nullptr && state->suppressByte != 0;
}

// The navigation agent as the zone test sees it: one point where the character stands.
class AgentPoint : public PointShape {
public:
    uint32_t GetPointCount() const override { return 1; }
    // This is the shape's own origin; the entity transform that HasReachedPoint hands to the
    // volume test places it in the world.
    Vec4 GetPoint(uint32_t /*index*/) const override { return Vec4{}; }
};

// The character holds its point, its move goal is the point and it stands in the point's zone.
bool HasReachedPoint(Character* character) {
    const InteractionRecord* held = InteractionRecordOf(character);
    Vec4 point;
    if (!InteractionRecord::IsValid(held) || NavigationAgentOf(character) == nullptr ||
        !InteractionRecord::GetPosition(held, &point))
        return false;
    Vec4 goal;
    MoveGoalOf(character, &goal);
    const Vec4 d = goal - point;
    // The move goal has to match as well, so standing in the zone while bound for somewhere else
    // does not count. With kGoalNearSq at 1, a goal 0.6 off on two axes gives 0.72 and passes,
    // while 0.8 on both gives 1.28 and fails.
    if (Dot3(d, d) > Module::kGoalNearSq) return false;
    const AgentPoint agent;
    return TestShapeAgainstVolumes(&agent, EntityOf(character)->transform, Module::kZoneMargin, nullptr,
                                   nullptr);
}

bool PushWalk(Character* character, const InteractionRecord& point) {
    Task69B1Params params;
    Task69B1Params::Init(&params);
    EngineObject* object = InteractionRecord::GetObject(&point);
    // The walk carries the object's id as well as the position; a point without an object gets
    // kNone and leaves just the position.
    params.move.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
    Transform at;
    InteractionRecord::GetTransform(&point, &at);
    params.move.destination = LocationRef::At(at.position);
    params.move.settings.intSettingA = 0;
    if (PassesTeamRuleOf(character)) {
        params.move.settings.moveMode = 1;
    } else {
        // The engine key is set for mode 2 alone; in mode 1 it stays as Init left it.
        params.move.settings.moveMode = 2;
        params.move.settings.engineKey =
            IsCharacterInState(character, 2) ? Module::kStandingKey : Module::kMovingKey;
    }
    params.move.controllerRequest = ControllerRequest{};
    params.move.controllerRequest.type = Module::kMoveController;
    params.move.limitA = params.move.limitB = Module::kMoveOption;
    return ModuleSteps::PushTask(character, Task69B1Params::kTypeId, params);
}

class RoamStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        pointClaimed = 0;
        useStart = kNeverTime;
    }
    bool Tick() override { return goOn = Step(); }
    bool IsIdle() const override { return goOn; }

    // Nonzero from the start of a walk until its point is reached; it chooses between HoldPoint
    // and ClaimPoint on each tick.
    uint8_t pointClaimed = 0;
    // Start of the item action's time window, or kNeverTime while none runs. Reaching a point does
    // not clear it, so a window begun at one point carries on at the next.
    GameTime useStart = kNeverTime;

private:
    bool Step() {
        Character* c = Owner();
        if (pointClaimed != 0 && HasReachedPoint(c)) {
            Vec4 point;
            // The position has to be read here, before ClaimPoint further down replaces the held
            // record.
            InteractionRecord::GetPosition(InteractionRecordOf(c), &point);
            RememberPositionOf(c, point, Module::kRememberRadius, SecondsToTime(Module::kRememberSeconds));
            pointClaimed = 0;
        }
        return pointClaimed != 0 ? HoldPoint(c) : ClaimPoint(c);
    }

    // Returns false, which ends the roaming, when the point can be used with the flag left clear
    // or when the time window has run out; otherwise the character goes on holding.
    bool HoldPoint(Character* c) {
        bool flag = false;
        float value = 0.0f;
        if (UseCurrentInteractionPointOf(c, Module::kPointKind, &flag, &value, 0) && !flag) return false;
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        if (task == nullptr) return true;
        // A running task of another type, such as the walk itself, is left alone. A stopped task,
        // or a Task12C1 already under way, leads to a new push, which keeps the item action going.
        if (ModuleSteps::IsRunning(task) && !TaskNode::IsOfType(task, Task12C1::StaticType())) return true;
        Task12C1Params params;
        Task12C1Params::Init(&params);
        ModuleSteps::PushTask(c, Task12C1Params::kTypeId, params);
        const GameTime now = NowOf(EntityOf(c));
        if (useStart == kNeverTime) useStart = now;
        // Both limits must pass before the hold ends. With a start at 1000 s and a zone stamp of
        // 1350 s, the window is over after 1450 s, but the hold lasts until 1500 s, when the stamp
        // is 150 s old.
        if (now - useStart <= SecondsToTime(Module::kUseWindowSeconds)) return true;
        const GameTime zoneStamp = ZoneStampOf(c);
        if (zoneStamp != kNeverTime && now - zoneStamp < SecondsToTime(Module::kZoneSettleSeconds))
            return true;
        useStart = kNeverTime;
        return false;
    }

    bool ClaimPoint(Character* c) {
        InteractionRecord point;
        InteractionRecord::Init(&point);
        // Finding no point is not a failure: the state stays and searches again next tick. A
        // search that succeeds with an invalid record ends the roaming instead.
        if (!FindFreeInteractionPointOf(c, Module::kPointKind, &point, false, nullptr, false)) return true;
        if (!InteractionRecord::IsValid(&point)) return false;
        SetInteractionRecordOf(c, point, false);
        PushWalk(c, point);
        pointClaimed = 1;
        return true;
    }

    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule22::kRoamState =
    MakeStateDescriptor<RoamStateObject>("BehaviourModule22::RoamState");

// With a single state its size is the largest; a second state would have to be counted here too.
size_t BehaviourModule22::GetLargestStateSize() const {
    return kRoamState.size;
}

bool BehaviourModule22::EnterRoamState(BehaviourModule22* module) {
    return StateRunner::SwitchTo(&module->runner, &kRoamState);
}

bool BehaviourModule22::MeetsBasicCondition(const Character* character) {
    return PrimaryKnowledgeRecordOf(character) != nullptr && DefinitionOf(character)->roamCount != 0 &&
           RestrictedKindsOf(character) == 0;
}

bool BehaviourModule22::CanActivate(Character* character, uint64_t* /*outValue*/) {
    if (!MeetsBasicCondition(character) || IsCharacterVetoed(character) || IsSuppressed(character))
        return false;
    // 59.9 s since the last activity is enough to start, 60.1 s is too long, and exactly 60 s
    // needs a record seen recently. MeetsBasicCondition has already ruled out a null record for
    // that last call.
    const double seconds = TimeToSeconds(NowOf(EntityOf(character)) - ActivityStampOf(character));
    if (seconds < kActivityLimitSeconds) return true;
    return seconds == kActivityLimitSeconds && PrimaryKnowledgeRecordOf(character)->IsSeenRecently();
}

// Leaves out the veto, the suppression and the activity limit that CanActivate adds, and answers
// false while there is no owner.
bool BehaviourModule22::PermitsAction() {
    return owner != nullptr && MeetsBasicCondition(owner);
}

bool BehaviourModule22::Update(Character* character) {
    if (!MeetsBasicCondition(character) || (flags & kStopRequested) != 0) return false;
    // The mode code stays as it is when the rule for the chosen branch does not hold.
    if (PassesCharacterActionRules(character)) {
        if (IsCharacterFlaggedOrStampElapsed(character)) SetModeCodeOf(character, 3);
    } else if (IsCharacterNearDistinguishedOrStale(character)) {
        SetModeCodeOf(character, 2);
    }
    return IsIdle(this);
}

void BehaviourModule22::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // A stop bit left from an earlier run would make the first Update return false.
    flags &= ~kStopRequested;
    ResetControllerSlotOf(character, 6);
    if (ActorCoordinator* coordinator = CoordinatorOf(character))
        ActorCoordinator::TakeRole(coordinator, EntityOf(character), kRole, 0);
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, EntityOf(character)->GetHandle(), 2, 1, nullptr);
    EventService::RaiseFromContext(EventService::Get(), kRoamEvent, &context, nullptr, nullptr, 0);
    if (ModeCodeOf(character) != 2) SetModeCodeOf(character, 2, -1);
    EnterRoamState(this);
}

void BehaviourModule22::End(Character* character) {
    flags &= ~kStopRequested;
    // Gives back the role taken in Activate; as there, a character without a coordinator is
    // skipped.
    if (ActorCoordinator* coordinator = CoordinatorOf(character))
        ActorCoordinator::DropRole(coordinator, EntityOf(character), kRole);
}

uint64_t BehaviourModule22::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Nothing is torn down here; the next Update sees the bit and returns false.
    flags |= kStopRequested;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 22 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule22>(22);
