/*
 * Drives a variant-E character against the subject of its tracked knowledge record through four
 * states. Approach moves it to a point near the subject, hold runs a task there and weighs what
 * comes next, act turns it to the subject for a drawn time, and then approach starts over; status
 * flag 3 sends approach into retreat. The state objects hold small per-visit data and forward to
 * the module's Enter, Tick and Exit methods, which share stateEnteredAt, moduleFlags and the drawn
 * times. Update checks that the character is still engaged and keeps its coordinator role in step,
 * while End undoes the settings that activation made.
 */
#include "behaviour/modules/behaviour_module5.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module59.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/class/pose_values.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/engagement_registry.h"
#include "engine/actors/held_item.h"
#include "engine/actors/parameter_set.h"
#include "engine/core/random.h"
#include "engine/data/curve.h"
#include "engine/data/global_switch.h"
#include "engine/motion/projectile.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/spatial/line_tests.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/entity_classes.h"
#include "navigation/inventory.h"
#include "options/player_record80.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/point_action_tasks.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule5;
using VariantESteps::Owner;

// The facing request the module makes is module 59's hold.
constexpr float kFacingSeconds = BehaviourModule59::kHoldSeconds;
// The view curve reads the angle in degrees.
constexpr float kAngleScale = 57.2957795f;
// The hold's engage limits (reachable, not reachable), how far a subject must move from where
// it was known, and the probe radius of the subject's area test.
constexpr float kNearEngageLimit = 3.0f;
constexpr float kFarEngageLimit = 6.0f;
constexpr float kSubjectMovedLimit = 5.0f;
constexpr float kSubjectProbeRadius = 1.0f;
// Stands for the distance when no approach point was found. It lies above both engage limits, so a
// missing point cannot pass as close.
constexpr float kNoNavigationDistance = 1.0e6f;
// A target moving slower than this may be acted on from within the act range.
constexpr float kActSpeedLimit = 3.0f;
// The retreat's probe along the motion, the margin it keeps from the probe's end, and the
// least squared motion that gives a direction.
constexpr float kRetreatProbeLength = 10.0f;
constexpr float kRetreatMargin = 1.0f;
// Compared with a squared length, so the motion has to exceed 0.1 to give a direction.
constexpr float kMotionLimitSquared = 0.01f;
// The approach stops re-aiming a running move while the new point is within this many reaches.
constexpr float kReachFactor = 2.0f;
// A character with this bit skips the role gate in CanActivate, and ComputeApproach sends it to
// the subject's recorded position without looking for another point.
constexpr uint8_t kEntityFlagBit6 = 0x40;

GameTime Seconds(int64_t s) {
    return SecondsToWorldTime(s);
}

// Linear draw between the two bounds: the range {2, 6} with a random value of 0.25 gives 3.
float Draw(const float (&range)[2]) {
    return range[0] + RandomFloat01() * (range[1] - range[0]);
}

Vec4 PositionOf(const WorldEntity* entity) {
    return VariantESteps::WorldPosition(entity);
}

const KnowledgeEntryBase* Tracked(const Character* character) {
    return Character::GetTrackedKnowledgeRecord(character);
}

GameTime RecordAge(const KnowledgeEntryBase* record) {
    GameTime age = 0;
    record->TimeSince(&age);
    return age;
}

// A target of another kind than 0 counts as no target here.
const EngineObject* PlainTarget(const Character* character) {
    const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
    return target != nullptr && target->kind == 0 ? target : nullptr;
}

// Empty hands count as keeping the checks; just an item of another kind suspends them.
bool ItemKeepsChecks(const Character* character) {
    const InventoryItem* item = character->GetCurrentItem();
    return item == nullptr || item->kind == Module::kItemKindKeepsChecks;
}

bool TalksToGroup(const Character* character) {
    return character->typeRef.typeRecord != nullptr &&
           character->typeRef.typeRecord->typeCode == Module::kTalkingTypeCode;
}

// Gives the current task if it is a move-to, whatever its status. An ended move is returned too,
// so callers test the status themselves.
MoveToTask* RunningMove(const Character* character) {
    TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType())
               ? static_cast<MoveToTask*>(task)
               : nullptr;
}

bool TaskRunsStill(const Character* character) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && ModuleSteps::IsRunning(task);
}

CharacterComponent22* Actions(const Character* character) {
    return VariantESteps::GetActionComponent(character);
}

// A character without the action component counts as not busy.
bool ActionsBusy(const Character* character) {
    const CharacterComponent22* actions = Actions(character);
    return actions != nullptr && actions->IsBusy();
}

// The value event of the approach and hold ticks: while the knowledge flag holds and the
// status object says no.
void PostValueEventWhenRefused(const Character* character, uint64_t event) {
    const EntityStatus* status = character->GetStatusObject();
    if (Character::IsKnowledgeSetFlag1(character) && status != nullptr && !status->Test(0))
        PostCharacterValueEvent(event, character, Module::kValueEventValue);
}

// The cast is unchecked, so Object must be the class of the state that is current. The module's
// Enter methods call this too, which means the runner must have made the new state current before
// it calls Enter.
template <typename Object>
Object* StateOf(const Module* module) {
    return static_cast<Object*>(module->runner.GetCurrent());
}

// The flags and the move count live in the state object, so they belong to one visit. The last
// tick result is kept in goOn, which is what IsIdle reports.
class ApproachStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override { TheModule()->ApproachEnter(); }
    bool Tick() override { return goOn = TheModule()->ApproachTick(); }
    void Exit() override { TheModule()->ApproachExit(); }
    bool IsIdle() const override { return goOn; }
    static constexpr uint8_t kModeEleven = 0x01;
    uint8_t stateFlags = 0;
    uint8_t completedMoves = 0;
    bool goOn = true;
};

class HoldStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override { TheModule()->HoldEnter(); }
    bool Tick() override { return goOn = TheModule()->HoldTick(); }
    void Exit() override { TheModule()->HoldExit(); }
    bool IsIdle() const override { return goOn; }
    // When an approach point was last found during this hold, or the time of entry. EvaluateHold
    // measures from it how long the character has been without one.
    GameTime lastApproachStamp = 0;
    bool goOn = true;
};

class ActStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override { TheModule()->ActEnter(); }
    bool Tick() override { return goOn = TheModule()->ActTick(); }
    void Exit() override { TheModule()->ActExit(); }
    bool IsIdle() const override { return goOn; }
    bool goOn = true;
};

// Has no Exit of its own, so this class does not cancel the move it handed. If that move still
// runs when approach takes over, GoToApproachPoint finds it as the current move and re-aims it.
class RetreatStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override { TheModule()->RetreatEnter(); }
    bool Tick() override { return goOn = TheModule()->RetreatTick(); }
    bool IsIdle() const override { return goOn; }
    static constexpr uint8_t kMoveHanded = 0x01;
    static constexpr uint8_t kGaveUp = 0x02;
    uint8_t stateFlags = 0;
    GameTime stamp = kNeverTime;
    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule5::kApproachState = MakeStateDescriptor<ApproachStateObject>("approach");
const StateDescriptor BehaviourModule5::kHoldState = MakeStateDescriptor<HoldStateObject>("hold");
const StateDescriptor BehaviourModule5::kActState = MakeStateDescriptor<ActStateObject>("act");
const StateDescriptor BehaviourModule5::kRetreatState = MakeStateDescriptor<RetreatStateObject>("retreat");

// Has to cover every state class of the module; a new one must be added to the list.
size_t BehaviourModule5::GetLargestStateSize() const {
    return std::max({sizeof(ApproachStateObject), sizeof(HoldStateObject), sizeof(ActStateObject),
                     sizeof(RetreatStateObject)});
}

bool BehaviourModule5::IsIn(const StateDescriptor* state) const {
    return ModuleSteps::IsInState(runner, state);
}
void BehaviourModule5::EnterApproachState() {
    StateRunner::SwitchTo(&runner, &kApproachState);
}
void BehaviourModule5::EnterHoldState() {
    StateRunner::SwitchTo(&runner, &kHoldState);
}
void BehaviourModule5::EnterActState() {
    StateRunner::SwitchTo(&runner, &kActState);
}
void BehaviourModule5::EnterRetreatState() {
    StateRunner::SwitchTo(&runner, &kRetreatState);
}

// Counts from stateEnteredAt, which the Enter methods stamp first. A new state has to stamp it as
// well, or it would inherit the time of the state before it.
GameTime BehaviourModule5::TimeInState() const {
    return runner.GetCurrent() != nullptr ? VariantESteps::Now(this) - stateEnteredAt : 0;
}

// ---- activation, continuation, end ----

bool BehaviourModule5::IsEngaged() const {
    const CharacterVariantE* e = Owner(this);
    if (e == nullptr) return false;
    const KnowledgeEntryBase* record = Tracked(e);
    if (record == nullptr) return false;
    // The order of the tests matters: a record that passes the third test, or a running timed
    // window, keeps the character engaged before the retreat gate below can refuse it.
    if (VariantESteps::PassesThirdTest(record)) return true;
    if (CharacterVariantE::IsWithinTimedWindow(e)) return true;
    const VariantRequiredEntry* entry = e->requiredEntry;
    // An entry with the retreat gate set refuses a record that is active or passes the second
    // test, unless the global switch is on or status flag 3 is set.
    if (entry != nullptr && entry->retreatGate != 0 && !GlobalSwitches::IsOn(kGlobalSwitch) &&
        (VariantESteps::IsRecordActive(record) || VariantESteps::PassesSecondTest(record)) &&
        !Character::IsStatusFlag3Set(e))
        return false;
    // Once an event source has been noted, just a character already in hold stays engaged; in the
    // other states the module lets go.
    if ((e->variantFlagsB & CharacterVariantE::kEventSourceNoted) == 0) return true;
    return IsIn(&kHoldState);
}

bool BehaviourModule5::CanActivate(Character* character, uint64_t* /*outValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(e);
    const CharacterTypeRecord* type = e->typeRef.typeRecord;
    // The role has to be wanted just when a coordinator exists, bit 6 is clear and the type
    // carries the kRelaxedGroupGate flag. In the other cases the gate is open.
    const bool gate = (e->flags & kEntityFlagBit6) != 0 || coordinator == nullptr ||
                      ActorCoordinator::IsRoleWanted(coordinator, e, kEngageRole) || type == nullptr ||
                      (type->flagWord & kRelaxedGroupGate) == 0;
    if (!gate) return false;
    // IsEngaged is true inside the timed window, which lets a running module go on; the second
    // test keeps a new activation from starting there.
    if (!IsEngaged() || CharacterVariantE::IsWithinTimedWindow(e)) return false;
    if (!ItemKeepsChecks(e)) return false;
    // With neither curve there is no alert level to compare, so being engaged is enough.
    if (type == nullptr || (type->engageViewCurve == nullptr && type->engageTimeCurve == nullptr))
        return true;
    if ((e->variantFlagsB & CharacterVariantE::kEventSourceNoted) != 0) return false;

    const float level = e->alertLevel;
    if (type->engageViewCurve != nullptr) {
        const float angle = VariantESteps::MeasureViewAngle(e);
        // The curve gives the highest alert level at which this view angle still activates the
        // module. If it gives 0.6 at the measured angle, a level of 0.5 passes and one of 0.7 goes
        // on to the time curve.
        if (Curve::Evaluate(angle * kAngleScale, type->engageViewCurve) >= level) return true;
    }
    const GameTime now = VariantESteps::Now(this);
    const bool faced = PlainTarget(e) != nullptr;
    // The first comparison keeps a stamp that holds the never value out of the subtraction.
    const bool recent = e->lastEventSourceStamp > kNeverThreshold &&
                        now - e->lastEventSourceStamp < Seconds(kRecentDisturbanceSeconds);
    if (type->engageTimeCurve == nullptr) return false;
    // A character with a plain target needs a recent disturbance before the time curve is asked at
    // all.
    if (faced && !recent) return false;

    const KnowledgeEntryBase* record = Tracked(e);
    const double sinceNotice = TimeToSeconds(now - e->noticeStamp);
    // Stays 0 without a record of kind 2 or 3, so the curve is then read at its start.
    double x = 0.0;
    if (record != nullptr && (record->Kind == 2 || record->Kind == 3)) {
        // The more recent of the two events counts, and kind 3 is moved along the curve by the x
        // of its second point. Noticed 12 s ago, a record 8 s old and a second point at x = 5 give
        // 8 for kind 2 and 13 for kind 3. The count test guards the access to that second point.
        x = std::min(sinceNotice, TimeToSeconds(RecordAge(record)));
        if (record->Kind == 3 && type->engageTimeCurve->count > 1) x += type->engageTimeCurve->points[1].x;
    }
    return Curve::Evaluate(static_cast<float>(x), type->engageTimeCurve) >= level;
}

// Draws new values for the next round; ActExit calls it too, so rounds differ. Without an entry
// the former values stay. The act duration is stored in clock ticks, whereas restTime stays in
// seconds and is converted where it is compared.
void BehaviourModule5::DrawTimes(CharacterVariantE* e) {
    const VariantRequiredEntry* entry = e->requiredEntry;
    if (entry == nullptr) return;
    actDuration = SecondsToClockTicks(Draw(entry->actRange));
    actRange = Draw(entry->distanceRange);
    restTime = Draw(entry->restRange);
}

void BehaviourModule5::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    Character::RequestFaceDefault(e, SecondsToClockTicks(kFacingSeconds));
    if (e->selectedEntry != 1) Character::SetModeCode(e, 2, -1);
    if (e->behaviourState != nullptr) e->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    moduleFlags &= static_cast<uint8_t>(~kBlocked);
    DrawTimes(e);
    // Clearing kEventRaised gives this activation its one chance at the event in Update, and
    // clearing kOwnerRecordValid makes approach read the position anew.
    moduleFlags &= static_cast<uint8_t>(~(kBlocked | kOwnerRecordValid | kEventRaised));
    e->noticeResetStamp = kNeverTime;
    e->ResetQuery(0);
    if (e->typeRef.typeRecord != nullptr) e->activeTuningValue = e->typeRef.typeRecord->moduleCopyValue;
    // Set ahead of the switch to approach, because ApproachEnter may put its own navigation mode
    // in place and has to have the last word.
    Character::SetNavAgentMode(e, kHoldNavMode);
    const KnowledgeEntryBase* record = Tracked(e);
    EntityHandle subject;
    if (record != nullptr) record->GetSubjectHandle(&subject);
    // Without a tracked record the handle keeps its default value, and the subject test decides on
    // that.
    if (TalksToGroup(e) && VariantESteps::IsEngageSubject(subject)) EngagementRegistry::Add(e->GetHandle());
    EnterApproachState();
}

bool BehaviourModule5::Update(Character* character) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr || (moduleFlags & kBlocked) != 0) return false;
    // While an item of another kind is in hand the module stays on, but the engagement test, the
    // role upkeep and the rest of this update are left out.
    if (!ItemKeepsChecks(e)) return true;
    if (!IsEngaged()) return false;

    if (const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(e)) {
        // The conditions below are tested on the first update that has a primary record, and the
        // flag is set whether or not the event went out. Conditions that come true later in the
        // same activation therefore raise nothing.
        if ((moduleFlags & kEventRaised) == 0) {
            if (VariantESteps::IsRecordActive(primary) && e->selectedEntry == 0 && TalksToGroup(e) &&
                Character::IsLinkReady(e) && Character::GetStatusBit(e, 1)) {
                const CharacterComponentB* timer = CharacterComponentTable::GetComponentB(
                    static_cast<const CharacterComponentTable*>(e->componentTable));
                const GameTime limit = Seconds(kOnceEventSeconds);
                const GameTime now = VariantESteps::Now(this);
                // Three times have to agree: the record is younger than the limit, while the timer
                // has run and the last event lies back for at least that limit.
                if (timer != nullptr && RecordAge(primary) < limit && timer->QueryDuration() >= limit &&
                    now - e->eventStamp >= limit) {
                    EventContext context;
                    EventContext* made = EventContext::ConstructWithRole0(&context, e->GetHandle(), 0);
                    EventService::RaiseFromContext(EventService::Get(), kOnceEvent, made, nullptr, nullptr,
                                                   0);
                }
            }
            moduleFlags |= kEventRaised;
        }
        // Follows the primary subject from update to update; a record without an entity leaves the
        // former target standing until End clears it.
        if (const WorldEntity* subject = primary->GetSubjectEntity())
            e->controlSub.target = subject->GetHandle();
    }

    if (ActorCoordinator* coordinator = Character::GetCoordinator(e)) {
        // Both answers are read before anything changes, so one update either drops the role or
        // takes it, or leaves it alone when the two agree.
        const bool held = ActorCoordinator::HasRole(coordinator, e, kEngageRole);
        const bool wanted = ActorCoordinator::IsRoleWanted(coordinator, e, kEngageRole);
        if (held && !wanted) ActorCoordinator::DropRole(coordinator, e, kEngageRole);
        if (!held && wanted) ActorCoordinator::TakeRole(coordinator, e, kEngageRole, 0);
    }
    Character::ApplyRolePoseScalar(e);

    // Preset to 1 so that a read that writes nothing does not look like a scalar of 0 and start
    // the action.
    float pose = 1.0f;
    GetEntityPoseScalar(e, &pose);
    if (pose <= 0.0f && e->requiredEntry != nullptr && e->requiredEntry->slot22Gate != 0 &&
        CharacterVariantE::IsCloseApproach(e, 0)) {
        CharacterComponent22* actions = Actions(e);
        if (actions != nullptr && !actions->IsBusy())
            actions->StartAction(CharacterComponent22::GetVariantAction(actions));
    }
    return IsIdle(this);
}

void BehaviourModule5::End(Character* character) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    ActorCoordinator* coordinator = Character::GetCoordinator(e);
    // The role is given back before the members are told, so a member that reacts to the message
    // finds it free.
    if (coordinator != nullptr && ActorCoordinator::HasRole(coordinator, e, kEngageRole))
        ActorCoordinator::DropRole(coordinator, e, kEngageRole);
    if (TalksToGroup(e) && coordinator != nullptr) {
        // Tells the other members of the same talking type, leaving out those whose acting is
        // blocked. The handle is resolved again for each member, and one that no longer gives a
        // variant-E character is passed over.
        for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
             h != MemberSet::End(&coordinator->members); ++h) {
            const CharacterVariantE* member = CharacterVariantE::Cast(h->Resolve());
            if (member == nullptr || member == e || !TalksToGroup(member) || member->IsActBlocked()) continue;
            PostNamedMessage(e->GetHandle(), GetGlobalMessageQueue(), kEndMessage, *h);
        }
    }
    e->controlSub.target = EntityHandle{};
    SetEntityPoseScalarOne(e);
    // Puts back the tuning value, which Activate replaced with the type's own; the navigation mode
    // is reset for the same reason.
    e->activeTuningValue = e->GetDefaultTuningValue();
    Character::ResetNavAgentMode(e);
    CharacterVariantE::StampEnd(e, VariantESteps::Now(this));
}

// ---- messages ----

void BehaviourModule5::OnMessage(Character* character, NamedMessage* message) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    // A message of one argument names the item's key; any other takes the default.
    const uint64_t key = message->argCount == 1 ? message->Arg(0).GetKey() : kDefaultItemKey;
    switch (message->id) {
        case kActionStateQuery: {
            const CharacterComponent22* actions = Actions(e);
            message->result = TypedValue::MakeBool(actions != nullptr && actions->GetState() != 0);
            break;
        }
        case kLaunchMessage:
            // Without a primary record the launch is dropped, though the message still goes on to
            // the task below.
            if (Character::GetPrimaryKnowledgeRecord(e) != nullptr) {
                // Zeroed because the parameter may be missing; the item is then aimed at the zero
                // point.
                Vec4 aim[2] = {};
                uint8_t index = ParameterSet::kNoIndex;
                if (ParameterSet::TryGet(e->socketSet, key, &index))
                    ParameterSet::GetVector(e->socketSet, index, aim);
                Transform world;
                Transform::GetWorld(&e->transform, &world);
                const Vec4 origin = world.position + Transform::Rotate(&world, e->launchOffset);
                CharacterVariantE::TurnPointToLocal(e, origin);
                // Solves for the starting velocity that carries the item from the launch offset in
                // world space to the aim point at the character's launch speed.
                const Vec4 motion = Trajectory::Solve(origin, aim[0], e->launchSpeed).velocity;
                CharacterVariantE::LaunchEntryItem(e, aim[0], origin, motion, key != kDefaultItemKey);
            }
            break;
        case kUseItemMessage:
            CharacterVariantE::UseEntryItemByKey(e, key);
            break;
        default:
            break;
    }
    // Runs after the switch for every message id, so a running task also sees those handled here,
    // with any result already filled in.
    if (e->taskController != nullptr && ModuleSteps::CurrentTask(e) != nullptr)
        TaskControllerBase::DeliverMessage(e->taskController, message);
}

// ---- queries ----

const char* BehaviourModule5::Describe(char* out, size_t capacity) const {
    const StateDescriptor* state = runner.GetCurrentDescriptor();
    const CharacterVariantE* e = Owner(this);
    const bool window = e != nullptr && CharacterVariantE::IsWithinTimedWindow(e);
    // The output is cut to the capacity, and a module without a current state still gives readable
    // text.
    std::snprintf(out, capacity, "%s%s", state != nullptr ? state->name : "no state",
                  window ? " in window" : "");
    return out;
}

float BehaviourModule5::GetTimeFactor() const {
    const CharacterVariantE* e = Owner(this);
    // Without an owner the factor is the neutral 1.
    return e != nullptr ? CharacterVariantE::ComputeTimeFactor(e) : 1.0f;
}

// ---- approach ----

void BehaviourModule5::ApproachEnter() {
    stateEnteredAt = VariantESteps::Now(this);
    auto* state = StateOf<ApproachStateObject>(this);
    state->stateFlags = 0;
    state->completedMoves = 0;
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return;
    Character::SetBusy(e, true);
    if (const ActorCoordinator* coordinator = Character::GetCoordinator(e)) {
        const int32_t number = ActorCoordinator::GetRoleNumber(coordinator, e, kApproachRole);
        // Holders numbered 2, 3, 5, 7 and so on take the other navigation mode, while 0, 1, 4 and
        // 6 keep the normal one, which splits a group between the two.
        if (number != -1 && (number == 2 || (number > 2 && number % 2 == 1)))
            state->stateFlags |= ApproachStateObject::kModeEleven;
    }
    if ((state->stateFlags & ApproachStateObject::kModeEleven) != 0)
        Character::SetNavAgentMode(e, kApproachNavMode);
    moduleFlags &= static_cast<uint8_t>(~kOwnerRecordValid);
}

bool BehaviourModule5::ApproachTick() {
    auto* state = StateOf<ApproachStateObject>(this);
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return false;
    const bool modeEleven = (state->stateFlags & ApproachStateObject::kModeEleven) != 0;
    // Tried again on each tick until a read succeeds; the position is then kept until the flag is
    // cleared.
    if (modeEleven && (moduleFlags & kOwnerRecordValid) == 0) {
        FocusTransform read{};
        PlayerRecord80* record = PlayerRecord80::ForEntity(Character::GetTrackedEntity(e));
        const bool ok = record != nullptr && PlayerRecord80::Read(record, &read);
        if (ok) {
            ownerRecordValue = read.position;
            moduleFlags |= kOwnerRecordValid;
        }
    }
    // Tested before any move is handled, so that retreat wins over a move that completed in the
    // same tick. The return leaves the rest of the tick undone for a state that has been left.
    if (Character::IsStatusFlag3Set(e)) {
        EnterRetreatState();
        return true;
    }
    PostValueEventWhenRefused(e, kApproachValueEvent);
    if (const MoveToTask* move = RunningMove(e)) {
        const uint32_t status = move->status & kTaskStatusMask;
        if (status == kTaskFinished && modeEleven) {
            // The count is compared before it grows, so the mode outlasts as many finished moves
            // as the limit says: with a limit of 2, the first two leave it on and the third turns
            // it off.
            if (state->completedMoves++ >= kModeElevenMoves) {
                state->stateFlags &= static_cast<uint8_t>(~ApproachStateObject::kModeEleven);
                moduleFlags &= static_cast<uint8_t>(~kOwnerRecordValid);
                Character::ResetNavAgentMode(e);
            }
        } else if (status == kTaskCompleted) {
            EnterHoldState();
            return true;
        }
    }
    if (GoToApproachPoint() && CharacterVariantE::IsReadyForPendingAction(e))
        CharacterVariantE::StartPendingAction(e, kMoveParamsType, kMoveParamsType);
    // Read again because GoToApproachPoint may have pushed a new move since the pointer above was
    // taken.
    const MoveToTask* move = RunningMove(e);
    if (e->selectedEntry == 1 && move != nullptr && (move->status & kTaskStatusMask) == kTaskCompleted)
        EnterHoldState();
    return true;
}

// Takes back what the state and GoToApproachPoint put in place: the busy mark, the pending action,
// the apply flag, the task, the navigation mode and the control value.
void BehaviourModule5::ApproachExit() {
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return;
    Character::SetBusy(e, false);
    CharacterVariantE::EndPendingAction(e, 0.0f, 0.0f);
    if (e->controllerSlots != nullptr) ControllerSlots::SetApplyFlag(e->controllerSlots, false);
    ModuleSteps::CancelTask(e);
    Character::ResetNavAgentMode(e);
    e->controlSub.firstValue = Vec4{};
}

// Picks the place to walk to, from the most specific choice down to the subject's recorded
// position. outRecord is valid just when a free interaction point was chosen. outDistance is
// written on one path alone, so the caller has to preset it. False means there is no record, or no
// choice was left and the recorded position fails the navigation test.
bool BehaviourModule5::ComputeApproach(Transform* out, InteractionRecord* outRecord,
                                       float* outDistance) const {
    CharacterVariantE* e = Owner(this);
    InteractionRecord::Init(outRecord);
    const KnowledgeEntryBase* record = e != nullptr ? Tracked(e) : nullptr;
    if (record == nullptr) return false;
    const Vec4 target = VariantESteps::RecordPosition(record);
    Transform::InitIdentity(out);
    if ((e->flags & kEntityFlagBit6) != 0) {
        out->position = target;
        if (e->GetStanceKind() >= 4) {
            // A straight query without travel, begun at the location resolved for the target. Its
            // end replaces the target, and the gap between the two becomes the distance; without a
            // start node the target stays as it is.
            Vec4 end{};
            if (RunStraightQuery(Character::ResolveLocation(e, target), Vec4{}, 0, &end) !=
                NavRayQueries::kNoStartNode) {
                out->position = end;
                *outDistance = Distance3(end, target);
            }
        }
        return true;
    }
    const bool approachSwitch = GlobalSwitches::IsOn(kApproachSwitch);
    if (approachSwitch && e->ComputeApproachPoint(out)) return true;
    const Character::StoredDestination& stored = e->storedDestination;
    // A stored destination is used just while it still passes the navigation test; otherwise the
    // search goes on below.
    if (stored.set != 0 && stored.navId != -1 && Character::NavTestPoint(e, stored.location, 0)) {
        out->position = stored.location;
        return true;
    }
    const float reach = Character::GetRadius(e) * kReachFactor;
    // Farther than two radii from the target, the move destination is computed from the target
    // itself. A radius of 0.5 makes the limit 1. Nearer than that, or with the switch off, a free
    // interaction point is looked for.
    if (approachSwitch && Distance3(PositionOf(e), target) > reach) {
        Transform wanted;
        Transform::InitIdentity(&wanted);
        wanted.position = target;
        Character::ComputeMoveDestination(e, out, wanted, 0);
        return true;
    }
    if (Character::FindFreeInteractionPoint(e, kFreePointKind, outRecord, false, nullptr, false) &&
        InteractionRecord::IsValid(outRecord)) {
        InteractionRecord::GetTransform(outRecord, out);
        return true;
    }
    // A failed search may leave something in the record, and the caller would take a valid one for
    // a chosen point.
    InteractionRecord::Init(outRecord);
    if (!Character::NavTestPoint(e, target, 0)) return false;
    out->position = target;
    return true;
}

// Keeps one move going toward the approach point: a running move is adjusted, and a new one is
// pushed when none runs. True means there is an approach to follow, not that a move was started,
// since the push result is not read.
bool BehaviourModule5::GoToApproachPoint() {
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return false;
    const CharacterTypeRecord* type = e->typeRef.typeRecord;
    // For types with this byte set, passing the engage test means being near enough, so no move is
    // handed.
    if (type != nullptr && type->engageByte != 0 && e->PassesEngageTest(0)) return true;
    Transform destination;
    InteractionRecord point;
    float distance = kFacingSeconds;
    if (!ComputeApproach(&destination, &point, &distance)) return false;
    if (InteractionRecord::IsValid(&point)) Character::SetInteractionRecord(e, point, false);
    const KnowledgeEntryBase* record = Tracked(e);
    if (record == nullptr) return false;
    const int32_t option = e->storedDestination.set != 0 ? e->storedDestination.option : 1;
    const Vec4 facing = VariantESteps::LocalOffsetTo(e, VariantESteps::RecordPosition(record));

    if (MoveToTask* move = RunningMove(e); move != nullptr && ModuleSteps::IsRunning(move)) {
        LocationRef current;
        move->GetDestination(&current);
        // Small shifts of the point are ignored, which keeps the move from being re-aimed on every
        // tick. With a radius of 0.4 a point 0.5 away changes nothing, while one 0.9 away gives
        // the move a new destination and facing point.
        if (Distance3(destination.position, current.position) > Character::GetRadius(e) * kReachFactor) {
            move->SetDestination(LocationRef::At(destination.position), 3);
            move->SetFacingPoint(facing);
        }
        // The option the move was handed, not the mode it runs at now (0 near its goal).
        if (move->params.settings.moveMode != option) move->SetMoveMode(option);
        // A negative distance means that there is none to set.
        if (!(distance < 0.0f)) move->SetFloatSetting(distance);
        return true;
    }

    if (e->controllerSlots != nullptr) ControllerSlots::SetApplyFlag(e->controllerSlots, true);
    if (const VariantRequiredEntry* entry = e->requiredEntry) {
        // The result of the action test picks the entry: passing takes the second id, failing the
        // first.
        const uint64_t action = entry->approachActionIds[e->PassesActionTest(1) ? 1 : 0];
        CharacterVariantE::StartPendingAction(e, kApproachPendingAction, action);
        CharacterVariantE::EndPendingAction(e, entry->pendingActionSeconds, entry->pendingActionSeconds);
    }
    const WorldEntity* tracked = Character::GetTrackedEntity(e);
    e->controlSub.firstValue = tracked != nullptr ? PositionOf(tracked) : Vec4{};
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, kMoveParamsType);
    params.destination = LocationRef::At(destination.position);
    params.settings.floatSetting = distance;
    params.settings.moveMode = option;
    params.facingPoint = facing;
    params.hasFacingPoint = 1;
    ModuleSteps::PushTaskRecord(e, MoveToTaskParams::kTypeId, &params, sizeof params);
    return true;
}

// ---- hold ----

void BehaviourModule5::HoldEnter() {
    stateEnteredAt = VariantESteps::Now(this);
    // Starts at the entry time, so the restart interval counts from here even if no approach point
    // is ever found. EvaluateHold relies on this when it enters the state again to begin a new
    // hold.
    StateOf<HoldStateObject>(this)->lastApproachStamp = stateEnteredAt;
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return;
    Character::SetBusy(e, true);
    Character::SetNavAgentMode(e, kHoldNavMode);
    TaskA268Params params;
    TaskA268Params::Init(&params, kHoldTaskType);
    const Character* linked = Character::Cast(e->linkedRecord.Resolve());
    if (linked != nullptr && Character::IsLinkReady(linked)) params.flags |= 0x02;
    ModuleSteps::PushTaskRecord(e, TaskA268Params::kTypeId, &params, sizeof params);
}

// EvaluateHold comes first, since true means that it has already entered a new hold and nothing
// more may be decided for the old one. A running task with ShouldAct refusing leads back to
// approach, except under status flag 3, which keeps the character here. A task that has ended, or
// ShouldAct agreeing, leads to act.
bool BehaviourModule5::HoldTick() {
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return false;
    PostValueEventWhenRefused(e, kHoldValueEvent);
    if (EvaluateHold()) return true;
    if (TaskRunsStill(e) && !ShouldAct(TimeInState())) {
        if (!Character::IsStatusFlag3Set(e)) EnterApproachState();
        return true;
    }
    EnterActState();
    return true;
}

void BehaviourModule5::HoldExit() {
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return;
    Character::SetBusy(e, false);
    ModuleSteps::CancelTask(e);
}

// Decides whether the hold should begin anew, and does so itself before it returns true. The first
// seconds of a hold are left out, so a fresh hold cannot restart at once.
bool BehaviourModule5::EvaluateHold() {
    auto* state = StateOf<HoldStateObject>(this);
    CharacterVariantE* e = Owner(this);
    if (e == nullptr || TimeInState() < Seconds(kHoldEvaluateSeconds)) return false;
    const GameTime now = VariantESteps::Now(this);
    Transform destination;
    InteractionRecord point;
    float unused = kFacingSeconds;
    const bool found = ComputeApproach(&destination, &point, &unused);
    // A point found now makes the waiting time below 0, so the restart then depends on being close
    // alone.
    if (found) state->lastApproachStamp = now;

    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(e);
    const WorldEntity* subject = primary != nullptr ? primary->GetSubjectEntity() : nullptr;
    float distance = kNoNavigationDistance;
    // The path length is used where the point passes the navigation test, and the straight
    // distance otherwise.
    if (found && Character::NavTestPoint(e, destination.position, 0))
        distance = Character::NavDistanceTo(e, destination.position, 0);
    else if (found)
        distance = Distance3(PositionOf(e), destination.position);
    const Vec4 subjectAt = subject != nullptr ? PositionOf(subject) : Vec4{};
    // The subject has to pass the navigation test and also lie within 1 of the location resolved
    // for it.
    const bool reachable =
        subject != nullptr && Character::NavTestPoint(e, subjectAt, 0) &&
        Distance3(Character::ResolveLocation(e, subjectAt).position, subjectAt) <= kSubjectProbeRadius;
    // A distance of 4 is close for a subject that cannot be reached, whose limit is 6, but not for
    // a reachable one, whose limit is 3. Passing the first engage test while failing the second
    // counts as close at any distance.
    const bool close = (e->PassesEngageTest(0) && !e->PassesEngageTest(1)) ||
                       distance < (reachable ? kNearEngageLimit : kFarEngageLimit);

    bool allowed = false;
    if (subject != nullptr && IsEntityClassY(subject)) {
        if ((e->statusFlags[1] & 0x02) != 0) {
            // A subject exists just when there is a primary record, so the record needs no test of
            // its own here.
            const GameTime age = RecordAge(primary);
            if (age > Seconds(kSubjectSeenSeconds) && close)
                allowed = Distance3(PositionOf(subject), VariantESteps::RecordPosition(primary)) >
                              kSubjectMovedLimit ||
                          age > Seconds(kSubjectLongSeconds);
        } else {
            allowed = VariantESteps::PassesSecondTest(primary);
        }
    } else {
        allowed = primary != nullptr && VariantESteps::PassesSecondTest(primary);
    }
    if (!allowed) return false;
    const auto* held = static_cast<const HeldItem*>(e->GetHeldItem());
    if (held != nullptr && held->kind != kItemKindKeepsChecks) return false;
    if (now - state->lastApproachStamp > Seconds(kHoldRestartSeconds) || close) {
        EnterHoldState();
        return true;
    }
    return false;
}

// Answers whether hold may turn into act. Early refusals come first, then the chance given by a
// near, slow and visible subject, and last the waiting time.
bool BehaviourModule5::ShouldAct(GameTime inState) const {
    const CharacterVariantE* e = Owner(this);
    if (e == nullptr || CharacterVariantE::IsWithinTimedWindow(e) || e->IsVetoed() || e->GetStanceKind() < 2)
        return false;
    const VariantRequiredEntry* entry = e->requiredEntry;
    if (entry == nullptr) return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(e);
    // Without a coordinator nobody is counted, so an entry that asks for at least one holder
    // refuses.
    const int32_t standing =
        coordinator != nullptr ? ActorCoordinator::CountRoleHolders(coordinator, kStanceRole) : 0;
    if (standing < entry->minGroupCount) return false;
    // The rest begins when act is left; before the first act restStart is below the threshold and
    // no rest applies.
    if (restStart > kNeverThreshold && VariantESteps::Now(this) - restStart < SecondsToClockTicks(restTime))
        return false;
    const CharacterComponentC* blocking = CharacterComponentTable::GetComponentC(
        static_cast<const CharacterComponentTable*>(e->componentTable));
    if (blocking != nullptr && blocking->IsBusy(0)) return false;
    if (const KnowledgeEntryBase* record = Tracked(e)) {
        const float d = std::sqrt(VariantESteps::RecordDistanceSquared(record, e));
        // Too near refuses outright, even when the waiting time below has passed. ActTick uses the
        // same distance to leave act.
        if (d < entry->closeDistance) return false;
        Vec4 motion{};
        record->GetMotion(&motion);
        if (d < actRange && Length3(motion) < kActSpeedLimit &&
            LineTests::ClearLine(PositionOf(e), VariantESteps::RecordPosition(record), e))
            return true;
    }
    // A negative lower bound in the entry turns the timed way off, leaving just the near subject
    // above. The same drawn duration serves as the wait here and as the length of act in ActTick.
    return entry->actRange[0] >= 0.0f && inState >= actDuration;
}

// ---- act ----

void BehaviourModule5::ActEnter() {
    stateEnteredAt = VariantESteps::Now(this);
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return;
    e->activityFlags &= static_cast<uint8_t>(~CharacterVariantE::kRecentlyActed);
    Character::RequestFaceDefault(e, 0);
    // Without a tracked record no turning task is pushed, and the state just runs until ActTick
    // ends it.
    if (const KnowledgeEntryBase* record = Tracked(e)) {
        Task5E3EParams params;
        Task5E3EParams::Init(&params);
        params.mode = Task5E3EParams::kTurnToEntity;
        record->GetSubjectHandle(&params.target);
        ModuleSteps::PushTaskRecord(e, Task5E3EParams::kTypeId, &params, sizeof params);
    }
    Character::SetBusy(e, true);
}

bool BehaviourModule5::ActTick() {
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return false;
    bool near = false;
    const VariantRequiredEntry* entry = e->requiredEntry;
    if (entry != nullptr) {
        // Prefers where the tracked entity really stands; the position in the record serves when
        // there is no entity. Without an entry, near stays false and time alone ends the act.
        if (const WorldEntity* tracked = Character::GetTrackedEntity(e))
            near = Distance3(PositionOf(tracked), PositionOf(e)) < entry->closeDistance;
        else if (const KnowledgeEntryBase* record = Tracked(e))
            near = std::sqrt(VariantESteps::RecordDistanceSquared(record, e)) < entry->closeDistance;
    }
    if (TimeInState() > actDuration || near) EnterApproachState();
    return true;
}

void BehaviourModule5::ActExit() {
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return;
    // Starts the rest that ShouldAct waits out, and the draw after it sets how long that rest
    // lasts and the times of the next act.
    restStart = VariantESteps::Now(this);
    DrawTimes(e);
    ModuleSteps::CancelTask(e);
    e->activityFlags |= CharacterVariantE::kRecentlyActed;
    Character::SetBusy(e, false);
}

// ---- retreat ----

void BehaviourModule5::RetreatEnter() {
    stateEnteredAt = VariantESteps::Now(this);
    auto* state = StateOf<RetreatStateObject>(this);
    state->stateFlags = 0;
    state->stamp = kNeverTime;
    if (CharacterVariantE* e = Owner(this))
        Character::RequestFaceDefault(e, SecondsToClockTicks(kFacingSeconds));
}

bool BehaviourModule5::RetreatTick() {
    auto* state = StateOf<RetreatStateObject>(this);
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return false;
    const GameTime now = VariantESteps::Now(this);
    // The time limit counts just while no action is running, so an action in progress is not cut
    // off. This is the path on which retreat, with an owner, returns false.
    if (!ActionsBusy(e) && TimeInState() > Seconds(kRetreatGiveUpSeconds)) {
        if (e->knowledge != nullptr) e->knowledge->DropFocus();
        state->stateFlags |= RetreatStateObject::kGaveUp;
        return false;
    }
    if ((state->stateFlags & RetreatStateObject::kMoveHanded) == 0) {
        // A failed try leaves the flag clear and is repeated on the next tick, until it works or
        // the time limit above ends the state.
        if (MoveAlongMotion()) state->stateFlags |= RetreatStateObject::kMoveHanded;
        return true;
    }
    const KnowledgeEntryBase* record = Tracked(e);
    const WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
    // A subject of the right kind that was seen again lately calls the retreat off, even while the
    // move is still under way.
    if (VariantESteps::IsRecordActive(record) && RecordAge(record) < Seconds(kRetreatSeenSeconds) &&
        subject != nullptr && KnowledgeClasses::IsKindOf(subject->typeRecord, kRetreatKind)) {
        EnterApproachState();
        return true;
    }
    if (TaskRunsStill(e)) return true;
    // The move is over without the subject coming back. The state still returns true and passes
    // here again on later ticks, until something else ends it or the time limit is reached.
    if (e->knowledge != nullptr) e->knowledge->DropFocus();
    state->stateFlags |= RetreatStateObject::kGaveUp;
    state->stamp = now;
    return true;
}

// Hands a move in the direction the character is already going, or facing when it hardly moves.
// False means that no start node was found or the push failed, and RetreatTick then tries again.
bool BehaviourModule5::MoveAlongMotion() {
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return false;
    Vec4 motion{};
    e->GetMotionVector(&motion);
    Vec4 direction;
    if (Dot3(motion, motion) > kMotionLimitSquared) {
        direction = VariantESteps::NormaliseOrZero(motion);
    } else {
        Transform world;
        Transform::GetWorld(&e->transform, &world);
        direction = Transform::Forward(&world);
    }
    const Vec4 from = PositionOf(e);
    const LocationRef start = Character::ResolveLocation(e, from);
    Vec4 end{};
    if (RunStraightQuery(start, direction * kRetreatProbeLength, 0, &end) == NavRayQueries::kNoStartNode)
        return false;
    Vec4 destination = end;
    // With this status bit set the character goes right to the end of the probe; the margin and
    // the fallback apply without it.
    if ((e->statusFlags[1] & 0x02) == 0) {
        const Vec4 travel = end - from;
        const float length = Length3(travel);
        if (length > kRetreatMargin) {
            // Scales the travel to stop 1 short of the probe's end: a probe that got 6 far is
            // multiplied by 5/6 and gives 5. The length test above also keeps the divisor away
            // from zero.
            const Vec4 shortened = travel * ((length - kRetreatMargin) / length);
            Vec4 shortEnd{};
            if (RunStraightQuery(start, shortened, 0, &shortEnd) == NavRayQueries::kNoStartNode) return false;
            destination =
                Character::NavTestPoint(e, shortEnd, 0) ? shortEnd : VariantESteps::NavigationFallback(e);
        } else {
            destination = VariantESteps::NavigationFallback(e);
        }
    }
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, kMoveParamsType);
    params.destination = LocationRef::At(destination);
    // Modes 0 to 2 are carried over to the move, and a mode of 3 or more becomes 0.
    params.settings.moveMode = e->movementMode < 3 ? e->movementMode : 0;
    return ModuleSteps::PushTaskRecord(e, MoveToTaskParams::kTypeId, &params, sizeof params);
}

// Filed under its slot, so a variant-E character whose type lists slot 5 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule5>(5);
