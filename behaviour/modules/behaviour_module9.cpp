/*
 * Keeps a variant-E character occupied while nothing interrupts it: it follows a target that the
 * navigation graph knows, and otherwise alternates wandering with pauses. Two detours leave that
 * cycle: using an interactive entity picked while following or wandering, and a delayed action
 * that Update starts from wandering or pausing. Apart from the pause, enter callbacks push a task,
 * tick callbacks switch state once it no longer runs, and leave callbacks cancel it. The states
 * share the module's entry time and pick timer, and the owner's navigation filter, which is
 * cleared and set again around searches.
 */
#include "behaviour/modules/behaviour_module9.h"

#include <algorithm>
#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/pose_values.h"
#include "character/class/shared_settings.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/core/random.h"
#include "engine/navigation/nav_graph.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "events/family_b_entity.h"
#include "events/participant_lookup.h"
#include "navigation/nav_agent.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task259c.h"
#include "tasks/use_interactive_entity_task.h"

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
// LeaveFollowTarget resets this slot, so it has to stay the one that ActivateSlotOne fills in
// EnterFollowTarget.
constexpr int32_t kControllerSlot = 1;

// A state whose one word the module's callbacks keep: the next event time, or the wait.
template <void (BehaviourModule9::*OnEnter)(GameTime*), void (BehaviourModule9::*OnTick)(GameTime*),
          void (BehaviourModule9::*OnLeave)()>
class TimedState : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        // Stamped before the callback runs, so code called from it already measures from this
        // entry.
        Module()->stateEnteredAt = VariantESteps::Now(Module());
        (Module()->*OnEnter)(&word);
    }
    bool Tick() override {
        (Module()->*OnTick)(&word);
        return true;
    }
    void Exit() override {
        // A null leave callback is allowed here, whereas PlainState calls its own without a test
        // and so must be given one.
        if (OnLeave != nullptr) (Module()->*OnLeave)();
    }
    bool IsIdle() const override { return true; }
    BehaviourModule9* Module() const { return static_cast<BehaviourModule9*>(owner); }
    // Lives in the state object and is lent by pointer to the enter and tick callbacks. For
    // following and wandering it is the time from which the next periodic event may be posted.
    GameTime word = 0;
};

template <void (BehaviourModule9::*OnEnter)(), void (BehaviourModule9::*OnTick)(),
          void (BehaviourModule9::*OnLeave)()>
class PlainState : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        Module()->stateEnteredAt = VariantESteps::Now(Module());
        (Module()->*OnEnter)();
    }
    bool Tick() override {
        (Module()->*OnTick)();
        return true;
    }
    void Exit() override { (Module()->*OnLeave)(); }
    bool IsIdle() const override { return true; }
    BehaviourModule9* Module() const { return static_cast<BehaviourModule9*>(owner); }
};

// The pause keeps its wait and has no exit work; its tick reads the wait.
class PauseStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        Module()->stateEnteredAt = VariantESteps::Now(Module());
        Module()->EnterPause(&wait);
    }
    bool Tick() override {
        Module()->PauseTick(&wait);
        return true;
    }
    bool IsIdle() const override { return true; }
    BehaviourModule9* Module() const { return static_cast<BehaviourModule9*>(owner); }
    GameTime wait = 0;
};

using FollowStateObject =
    TimedState<&BehaviourModule9::EnterFollowTarget, &BehaviourModule9::FollowTargetTick,
               &BehaviourModule9::LeaveFollowTarget>;
using WanderStateObject =
    TimedState<&BehaviourModule9::EnterWander, &BehaviourModule9::WanderTick, &BehaviourModule9::LeaveWander>;
using DelayedStateObject =
    PlainState<&BehaviourModule9::EnterDelayedAction, &BehaviourModule9::DelayedActionTick,
               &BehaviourModule9::LeaveDelayedAction>;
using UseStateObject = PlainState<&BehaviourModule9::EnterUseEntity, &BehaviourModule9::UseEntityTick,
                                  &BehaviourModule9::LeaveUseEntity>;

CharacterVariantE* OwnerOf(const BehaviourModule9* module) {
    return VariantESteps::Owner(module);
}

// A character without a behaviour state is treated as having no target.
WorldEntity* TargetOf(const Character* character) {
    return character->behaviourState != nullptr ? character->behaviourState->targetObject : nullptr;
}

// The engine object the target entity is.
EngineObject* TargetObjectOf(const WorldEntity* target) {
    return target != nullptr ? ObjectId::FindOwnedBy(target->GetHandle()) : nullptr;
}

bool KeepsNavFilter() {
    return GetSharedSettingsRecord()->keepNavFilter != 0;
}

// False also when a task of another type has taken over. The follow, wander and use ticks rely on
// this to leave their state when their own task was replaced, not just when it finished.
bool RunningTaskOf(const Character* character, const TaskTypeDescriptor* type) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, type) && ModuleSteps::IsRunning(task);
}

GameTime SecondsSpan(float seconds) {
    return SecondsToClockTicks(seconds);
}

// Begins the pending action and follows at once with its end, giving the entry's hold time for
// both durations. LeaveWander ends it with zeros instead.
void StartAndEndPending(CharacterVariantE* e) {
    const VariantRequiredEntry* entry = CharacterVariantE::GetRequiredEntry(e);
    CharacterVariantE::StartPendingAction(e, BehaviourModule9::kStartAction, entry->pendingActionRecord);
    CharacterVariantE::EndPendingAction(e, entry->pendingHoldSeconds, entry->pendingHoldSeconds);
}

}  // namespace

const StateDescriptor BehaviourModule9::kFollowTargetState =
    MakeStateDescriptor<FollowStateObject>("follow target");
const StateDescriptor BehaviourModule9::kWanderState = MakeStateDescriptor<WanderStateObject>("wander");
const StateDescriptor BehaviourModule9::kDelayedActionState =
    MakeStateDescriptor<DelayedStateObject>("delayed action");
const StateDescriptor BehaviourModule9::kUseEntityState = MakeStateDescriptor<UseStateObject>("use entity");
const StateDescriptor BehaviourModule9::kPauseState = MakeStateDescriptor<PauseStateObject>("pause");

// Lists all five state objects; a new state has to be added here as well as to the descriptors
// above.
size_t BehaviourModule9::GetLargestStateSize() const {
    return std::max({sizeof(FollowStateObject), sizeof(WanderStateObject), sizeof(DelayedStateObject),
                     sizeof(UseStateObject), sizeof(PauseStateObject)});
}

bool BehaviourModule9::IsIn(const StateDescriptor* state) const {
    return ModuleSteps::IsInState(runner, state);
}

void BehaviourModule9::SwitchTo(const StateDescriptor* state) {
    StateRunner::SwitchTo(&runner, state);
}

void BehaviourModule9::SwitchToTargetOrWander() {
    if (owner != nullptr && TargetOf(owner) != nullptr)
        SwitchToFollowTarget();
    else
        SwitchToWander();
}

// Writes through the owner without a test, so it may be called only while the module has one.
void BehaviourModule9::SetNavFilter(int32_t filter) {
    owner->navAgent.filterWord = filter;
}

// With keepNavFilter set in the shared settings this does nothing, and the filter in place also
// applies to the searches that follow.
void BehaviourModule9::ClearNavFilterUnlessKept() {
    if (!KeepsNavFilter()) SetNavFilter(0);
}

// ---- module operations ----

bool BehaviourModule9::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return CharacterVariantE::Cast(character) != nullptr && character->GetInterrupt() == nullptr;
}

void BehaviourModule9::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    if (e->selectedEntry != 1) Character::SetActivityMode(e, e->GetMode(), -1);
    ClearNavFilterUnlessKept();
    if (e->behaviourState != nullptr) e->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    // The delay is drawn before the first state is entered, so Update measures this run against a
    // fresh delay and not one left from earlier.
    e->ScheduleRandomDelay();
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    SwitchToTargetOrWander();
}

bool BehaviourModule9::Update(Character* character) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr || e->GetInterrupt() != nullptr || (moduleFlags & kStopRequested) != 0) return false;
    // Only wandering and pausing give way to the delayed action. If the delay runs out while
    // following or using an entity, the action waits until the module is back in one of those two
    // states.
    if ((IsIn(&kWanderState) || IsIn(&kPauseState)) && e->IsRandomDelayElapsed()) SwitchToDelayedAction();
    return IsIdle(this);
}

void BehaviourModule9::End(Character* character) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    // Sets the owner's own filter whatever the shared setting says, since a wander may have left
    // the word cleared.
    e->navAgent.filterWord = e->GetNavFilter();
    if (CharacterComponent22* actions = VariantESteps::GetActionComponent(e)) actions->Reset();
    SetEntityPoseScalarOne(e);
}

uint64_t BehaviourModule9::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                           const char* /*second*/) {
    moduleFlags |= kStopRequested;
    return 0;
}

// ---- following ----

void BehaviourModule9::PostPeriodicEvent(GameTime* eventTime) {
    CharacterVariantE* e = OwnerOf(this);
    const GameTime now = VariantESteps::Now(this);
    FamilyBEntity* handler = GetEntityRequestHandler(e, false);
    // Nothing is posted before the due time or while the handler is busy. The due time stays put
    // in both cases, so a late event goes out on the first tick that finds the handler free.
    if (now < *eventTime || (handler != nullptr && handler->IsBusy())) return;
    PostCharacterValueEvent(kPeriodicEvent, e, kPeriodicEventValue);
    // Asked again because the post itself may have made the handler busy. The due time then isn't
    // moved on, and another event follows once the handler is free; otherwise the next one is due
    // a period plus up to a second later.
    if (handler == nullptr || !handler->IsBusy())
        *eventTime = now + SecondsSpan(RandomFloat01() + kEventPeriodSeconds);
}

void BehaviourModule9::EnterFollowTarget(GameTime* eventTime) {
    CharacterVariantE* e = OwnerOf(this);
    *eventTime = VariantESteps::Now(this);
    WorldEntity* target = TargetOf(e);
    EngineObject* object = TargetObjectOf(target);
    // A target with no engine object or no navigation node can't be followed. It is cleared from
    // the behaviour state so that SwitchToTargetOrWander doesn't choose it again, and the return
    // keeps the follow task from being pushed.
    if (object == nullptr || NavGraph::FindNode(NavGraph::Global(), object, 0) == nullptr) {
        if (e->behaviourState != nullptr) e->behaviourState->targetObject = nullptr;
        SwitchToWander();
        return;
    }
    ++follows;
    SetNavFilter(e->GetNavFilter());
    ControllerRequest request;
    request.hasParams = 0;
    request.type = kControllerType;
    ModuleSteps::ActivateSlotOne(e, request, kControllerSeconds);
    StartAndEndPending(e);
    // Remembered so that FollowTargetTick can notice when the behaviour state names another
    // target.
    followedTarget = target;
    Task259CParams params;
    Task259CParams::Init(&params);
    params.anchorObject = object;
    ModuleSteps::PushTaskRecord(e, Task259CParams::kTypeId, &params, sizeof(params));
}

void BehaviourModule9::FollowTargetTick(GameTime* eventTime) {
    CharacterVariantE* e = OwnerOf(this);
    PostPeriodicEvent(eventTime);
    if (!RunningTaskOf(e, Task259C::StaticType())) {
        SwitchToTargetOrWander();
        return;
    }
    // Entering the state again restarts the task for the new target. If the target has become
    // null, that entry finds no object and goes on to wander.
    if (followedTarget != nullptr && followedTarget != TargetOf(e)) {
        SwitchToFollowTarget();
        return;
    }
    if (CharacterVariantE::IsReadyForPendingAction(e))
        CharacterVariantE::StartPendingAction(e, kActionId, kActionId);
    // The filter is lifted just for the pick, which tests approach points with the owner's
    // navigation agent, and is set again straight after because following runs with it.
    ClearNavFilterUnlessKept();
    TryPickInteractiveEntity();
    SetNavFilter(e->GetNavFilter());
}

void BehaviourModule9::LeaveFollowTarget() {
    // The wander's leave clears the filter too.
    Character::ResetControllerSlot(OwnerOf(this), kControllerSlot);
    LeaveWander();
}

// ---- wandering and pausing ----

void BehaviourModule9::EnterWander(GameTime* eventTime) {
    CharacterVariantE* e = OwnerOf(this);
    *eventTime = VariantESteps::Now(this);
    // Counts entries into the state, including those that find no destination.
    ++wanders;
    Transform destination;
    Transform::InitIdentity(&destination);
    destination.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // The first search uses the filter as it stands, normally cleared by the previous state; the
    // second tries again with the owner's own filter. If the first succeeds, the filter is left
    // untouched for the move.
    bool found = FindWanderDestination(&destination);
    if (!found) {
        SetNavFilter(e->GetNavFilter());
        found = FindWanderDestination(&destination);
    }
    // No move is pushed without a destination. WanderTick then finds no running move and switches
    // to the pause, so the next search waits for the pause to run out instead of following on the
    // next tick.
    if (!found) return;
    StartAndEndPending(e);
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, kActionId);
    params.destination = LocationRef::At(destination.position);
    params.settings.intSettingA = 0;
    params.limitA = kMoveSpeed;
    params.limitB = kMoveSpeed;
    params.controllerRequest.hasParams = 0;
    params.controllerRequest.type = kControllerType;
    ModuleSteps::PushTaskRecord(e, MoveToTaskParams::kTypeId, &params, sizeof(params));
}

void BehaviourModule9::WanderTick(GameTime* eventTime) {
    CharacterVariantE* e = OwnerOf(this);
    PostPeriodicEvent(eventTime);
    // A target that appears during a wander isn't looked at here; it is taken up when the pause
    // after the move ends.
    if (!RunningTaskOf(e, MoveToTask::StaticType())) {
        SwitchToPause();
        return;
    }
    if (CharacterVariantE::IsReadyForPendingAction(e))
        CharacterVariantE::StartPendingAction(e, kActionId, kActionId);
    TryPickInteractiveEntity();
}

// Also serves as the second half of LeaveFollowTarget, so a change here affects both states.
void BehaviourModule9::LeaveWander() {
    CharacterVariantE* e = OwnerOf(this);
    ClearNavFilterUnlessKept();
    if (CharacterComponent22* actions = VariantESteps::GetActionComponent(e)) actions->Reset();
    CharacterVariantE::EndPendingAction(e, 0.0f, 0.0f);
    ModuleSteps::CancelTask(e);
}

void BehaviourModule9::EnterPause(GameTime* waitDuration) {
    Character::RequestFaceDefault(OwnerOf(this), 0);
    *waitDuration = SecondsSpan(RandomFloat01() + kEventPeriodSeconds);
}

// Measures from the stamp PauseStateObject::Enter sets before it draws the wait. This is where a
// target gained while wandering or pausing gets followed.
void BehaviourModule9::PauseTick(const GameTime* waitDuration) {
    if (VariantESteps::Now(this) - stateEnteredAt >= *waitDuration) SwitchToTargetOrWander();
}

bool BehaviourModule9::FindWanderDestination(Transform* out) {
    CharacterVariantE* e = OwnerOf(this);
    Transform world;
    Transform::GetWorld(&e->transform, &world);
    // Without a navigation projection the ranged search is skipped and PickNavPoint alone decides.
    if (!Character::HasNavigationProjection(e)) return CharacterVariantE::PickNavPoint(e, world, out);
    // Tries the ring between the near and far distances first. Only if that fails does the second
    // call drop the lower bound to 0, accepting a destination close by over none.
    return CharacterVariantE::FindNavDestination(e, world.position, kWanderNear, kWanderFar, out, nullptr,
                                                 kMoveSpeed, true) ||
           CharacterVariantE::FindNavDestination(e, world.position, 0.0f, kWanderFar, out, nullptr,
                                                 kMoveSpeed, true);
}

// ---- the delayed action ----

void BehaviourModule9::EnterDelayedAction() {
    ++delayedActions;
    Task3F2DParams params;
    Task3F2DParams::Init(&params);
    ModuleSteps::PushTaskRecord(OwnerOf(this), Task3F2DParams::kTypeId, &params, sizeof(params));
}

void BehaviourModule9::DelayedActionTick() {
    const TaskNode* task = ModuleSteps::CurrentTask(OwnerOf(this));
    // Goes to wander even when there is a target, which then has to wait for the wander and its
    // pause. Unlike the other ticks this accepts a running task of any type.
    if (task == nullptr || !ModuleSteps::IsRunning(task)) SwitchToWander();
}

void BehaviourModule9::LeaveDelayedAction() {
    CharacterVariantE* e = OwnerOf(this);
    e->ScheduleFixedDelay();
    // Without a new random delay, Update could find the old one still elapsed and start the action
    // again as soon as the owner wanders.
    e->ScheduleRandomDelay();
    ModuleSteps::CancelTask(e);
}

// ---- using an entity ----

void BehaviourModule9::EnterUseEntity() {
    // The pick is kept as an id and resolved only now, so an entity that has gone since gives
    // null. No task is pushed then, and UseEntityTick leaves the state on finding none running.
    EngineObject* resolved =
        pickedObjectId != kNoObject ? ObjectId::Resolve(static_cast<uint32_t>(pickedObjectId)) : nullptr;
    InteractiveEntity* object = resolved != nullptr ? InteractiveEntity::FromObject(resolved) : nullptr;
    if (object == nullptr) return;
    ++uses;
    UseInteractiveEntityTaskParams params;
    UseInteractiveEntityTaskParams::Init(&params, object->id, 0);
    params.request.hasParams = 0;
    params.request.type = kControllerType;
    ModuleSteps::PushTaskRecord(OwnerOf(this), UseInteractiveEntityTaskParams::kTypeId, &params,
                                sizeof(params));
}

void BehaviourModule9::UseEntityTick() {
    if (!RunningTaskOf(OwnerOf(this), UseInteractiveEntityTask::StaticType())) SwitchToTargetOrWander();
}

void BehaviourModule9::LeaveUseEntity() {
    // Runs however the state ends, so a failed use also has to wait before the next pick.
    ScheduleNextPick();
    ModuleSteps::CancelTask(OwnerOf(this));
}

// Draws evenly between the entry's two bounds: with a minimum of 10, a maximum of 30 and a draw of
// 0.25, the wait is 10 + 0.25 x 20 = 15 s.
void BehaviourModule9::ScheduleNextPick() {
    const VariantRequiredEntry* entry = CharacterVariantE::GetRequiredEntry(OwnerOf(this));
    const float seconds =
        entry->minPickSeconds + RandomFloat01() * (entry->maxPickSeconds - entry->minPickSeconds);
    nextPickTime = VariantESteps::Now(this) + SecondsSpan(seconds);
}

// The early returns leave the timer alone. Once the timer has run out, a blocked or empty pick
// sets a new wait, which keeps the search for nearby entities from running on every tick.
bool BehaviourModule9::TryPickInteractiveEntity() {
    CharacterVariantE* e = OwnerOf(this);
    if (CharacterVariantE::GetRequiredEntry(e)->useEntities == 0 || !e->CanPickEntities()) return false;
    if (VariantESteps::Now(this) <= nextPickTime) return false;
    InteractiveEntity* picked = e->IsPickBlocked() ? nullptr : PickNearbyInteractiveEntity();
    if (picked == nullptr) {
        ScheduleNextPick();
        return false;
    }
    // A registered entity keeps its id; Make would give it a fresh one.
    pickedObjectId =
        static_cast<int32_t>(EngineObject::IsValid(picked) ? picked->id : ObjectId::Make(picked));
    SwitchToUseEntity();
    return true;
}

InteractiveEntity* BehaviourModule9::PickNearbyInteractiveEntity() {
    CharacterVariantE* e = OwnerOf(this);
    // Comparing a dot product of unit vectors with this cosine tests the angle without an arc
    // cosine: an angle of 60 degrees, for example, would give 0.5, and anything at or above that
    // lies within it.
    const float cosine = std::cos(kViewAngleDegrees * kDegreesToRadians);
    Transform world;
    Transform::GetWorld(&e->transform, &world);
    const float radius = TargetOf(e) != nullptr ? kPickRadiusWithTarget : kPickRadius;
    InteractiveEntity* candidates[kCandidateCapacity];
    int32_t count = CharacterVariantE::GatherNearbyEntities(e, VariantESteps::NavigationFallback(e), radius,
                                                            kPickKind, candidates, kCandidateCapacity);
    const float* extents = e->navAgent.extents;
    // The largest of the three extents stands for the whole agent and goes into the first
    // component: 0.4, 0.9 and 0.4 give 0.9.
    const Vec4 agentSize{std::max({extents[0], extents[1], extents[2]}), 0.0f, 0.0f, 0.0f};
    const Vec4 forward = Transform::Forward(&world);
    // There is no step in the loop header because a rejected slot is refilled and has to be tested
    // again.
    for (int32_t i = 0; i < count;) {
        const InteractiveEntity* candidate = candidates[i];
        Vec4 approach;
        InteractiveEntity::GetUsePoint(candidate, &approach, agentSize);
        // An approach point at the owner's own position gives the zero vector, whose dot product
        // is 0, so it passes the view test only if the cosine is not above 0.
        const Vec4 toward = VariantESteps::NormaliseOrZero(approach - world.position);
        // The tests stop at the first failure, so the navigation query comes last and runs just
        // for candidates that pass the others.
        const bool keep = InteractiveEntity::IsUsableBy(candidate, e) &&
                          !CharacterVariantE::IsLocationExcluded(e, LocationRef::At(approach)) &&
                          Dot3(toward, forward) >= cosine &&
                          NavigationService::TestPoint(&e->navAgent, approach, 0);
        if (keep) {
            ++i;
        } else {
            // Overwrites the rejected entry with the last one and shortens the list. With three
            // candidates and the first rejected, the third moves to index 0, the count becomes 2
            // and index 0 is tested next. The order is lost, which doesn't matter to a random
            // choice.
            candidates[i] = candidates[--count];
        }
    }
    // The count is tested first because a remainder by zero is undefined. With three candidates
    // left, a random value of 7 picks index 7 % 3 = 1.
    return count > 0 ? candidates[RandomUInt() % static_cast<uint32_t>(count)] : nullptr;
}

// Filed under its slot, so a variant-E character whose type lists slot 9 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule9>(9);
