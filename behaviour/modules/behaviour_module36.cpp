/*
 * Keeps a character following the player character, called the leader here, and gives it something
 * to do while following is ruled out. Update refreshes the far mode, the goal spot and the
 * distance flags, and may force the engage or join state; each state's Tick watches one task and
 * asks for the next state. The stop reason is the hinge: zero leads to following, anything else to
 * waiting and from there to a point worth holding. The waiting state writes that point into the
 * character's interaction record before it switches, and the holding state reads it back. The
 * states also share followFlags, reasonStamp and the event tracker's tracked entity, which the
 * join state needs set before it is entered.
 */
#include "behaviour/modules/behaviour_module36.h"

#include <cmath>
#include <cstdio>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_control.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/class/engage_reach.h"
#include "character/class/item_handler.h"
#include "character/class/pose_values.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/character_component2.h"
#include "components/cooldown_stamps.h"
#include "engine/actors/component_table.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/interaction/interaction.h"
#include "engine/motion/entity_placement.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/point_sequence.h"
#include "engine/spatial/probe_set.h"
#include "engine/tasks/task_node.h"
#include "engine/world/messages.h"
#include "engine/world/scenario_entity.h"
#include "engine/world/world.h"
#include "engine/world/world_answers.h"
#include "knowledge/event_tracker.h"
#include "knowledge/knowledge_tables.h"
#include "knowledge/path_measures.h"
#include "knowledge/player_side.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"
#include "targeting/look/target_request.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task12c1.h"
#include "tasks/task51fa.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"
#include "tasks/taskf4a6.h"
#include "world/attached_state.h"
#include "world/world_entity_manager.h"

namespace {

using Module = BehaviourModule36;

// These kinds choose the list FindFreeInteractionPoint searches and also index
// interactionListStamps. Waiting uses the follow kinds through FollowKind and holding uses the
// hold kinds through HoldKind; following and joining look up just the plain or the special follow
// kind, even in far mode.
constexpr int32_t kFollowKind = 19;
constexpr int32_t kFollowKindFar = 21;
constexpr int32_t kFollowKindSpecial = 22;
constexpr int32_t kHoldKind = 20;
constexpr int32_t kHoldKindFar = 23;
constexpr int32_t kHoldKindSpecial = 24;
constexpr uint64_t kSpecialScriptId = 0x81d4519177948f1;
constexpr int32_t kPostureWalk = 1;
constexpr int32_t kPostureRun = 2;
constexpr int32_t kPostureStand = 3;
constexpr int32_t kPostureSlow = 4;
// Sizes both the goal fan in UpdateGoalSpot and the ring in FindJoinSpot. The fan divides the full
// circle by this count, but the ring takes its step from kJoinAngleStepA and kJoinAngleStepB, so
// changing the count alone would alter how much of the circle the ring covers.
constexpr int32_t kGoalDirections = 16;
constexpr float kTwoPi = 6.2831853f;
constexpr uint64_t kObjectController = 0x848f51275bcbfdc2;  // a move that uses the object it reaches

float Distance(const WorldEntity* a, const WorldEntity* b) {
    return Distance3(ModuleSteps::WorldPosition(a), ModuleSteps::WorldPosition(b));
}

// For comparisons with the constants ending in Sq, which are squared distances: a limit of 12
// units has to be given as 144.
float DistanceSq(const WorldEntity* a, const WorldEntity* b) {
    return DistanceSquared3(ModuleSteps::WorldPosition(a), ModuleSteps::WorldPosition(b));
}

// The vertical part is left out, so falling or climbing does not count as running. A velocity of
// (3, 5, 4) gives 5, from the 3 and the 4 alone.
float FlatSpeed(const Character* character) {
    Vec4 v{};
    character->GetVelocity(&v);
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// The character's roles that its class answers: this class family keeps no ally or scripted
// state of its own, so each answers as the base character does.
bool IsAllyRole(const Character* /*character*/) {
    return false;
}
bool IsScriptedState(const Character* /*character*/) {
    return false;
}
bool IsBlocked(const Character* character) {
    return character->TestBlockingState();
}

// The item user (the table's item handler) lowers the item the character holds.
void StopItemUser(Character* character) {
    if (ItemHandler* handler = CharacterComponentTable::GetItemHandler(character->GetComponentTable()))
        ItemHandler::Lower(handler);
}

// The keyed value the follower hands its task controller while it follows (0: none): the
// controller reads its data record by it.
void SetKeyedTaskValue(Character* character, uint64_t key) {
    if (character->taskController == nullptr) return;
    const TypedValue value = TypedValue::MakeKey(key, 7);
    character->taskController->SetParameter(Module::kKeyedTask, &value, 2);
}

// A character whose posture is locked while it holds one of its own: its posture mode and the
// one its request asks for are both set and neither is the standing one.
bool IsHeldInPosture(const Character* character) {
    const int32_t current = character->postureMode;
    const int32_t requested = character->control.requestedPosture;
    return character->IsPostureLocked() && current != 0 && requested != 0 && current != kPostureStand &&
           requested != kPostureStand;
}

// The definition record's no-event byte: no tracked events and no engaging the leader.
bool HasNoEventByte(const Character* character) {
    const CharacterDefinition* definition = Character::GetDefinitionRecord(character);
    return definition != nullptr && definition->noEventByte != 0;
}

// A join the follower's type or definition forbids, one the candidate's definition does not
// allow, or a candidate of a type code that is never joined (3 to 7 and 16), or excluded.
bool RefusesJoin(const Character* character, const Character* candidate) {
    const CharacterTypeRecord* type = character->typeRef.typeRecord;
    if (type != nullptr && type->noJoinByte != 0) return true;
    const CharacterDefinition* own = Character::GetDefinitionRecord(character);
    if (own != nullptr && own->noJoinByte != 0) return true;
    const CharacterDefinition* theirs = Character::GetDefinitionRecord(candidate);
    if (theirs == nullptr || theirs->joinByte == 0) return true;
    const CharacterTypeRecord* candidateType = candidate->typeRef.typeRecord;
    // A candidate without a type record gets code 0, which lies outside the refused codes, so a
    // missing record does not refuse the join by itself.
    const int32_t code = candidateType != nullptr ? candidateType->typeCode : 0;
    if ((code >= 3 && code <= 7) || code == 16) return true;
    if (IsHeldInPosture(candidate)) return true;
    return candidate->IsExcludedFromGroup();
}

// The special character of the scenario: its script id, while a scenario entity lives.
bool IsSpecialCharacter(const Character* character) {
    return character->scriptId == kSpecialScriptId && GetScenarioEntity().Resolve() != nullptr &&
           ScenarioDefinitionKey() == 0xffe6ff17a019e430;
}

// The special character is tested first, so far mode never changes its kind; HoldKind keeps the
// same order.
int32_t FollowKind(const Module* module, const Character* character) {
    if (IsSpecialCharacter(character)) return kFollowKindSpecial;
    return (module->followFlags & Module::kFarMode) != 0 ? kFollowKindFar : kFollowKind;
}

int32_t HoldKind(const Module* module, const Character* character) {
    if (IsSpecialCharacter(character)) return kHoldKindSpecial;
    return (module->followFlags & Module::kFarMode) != 0 ? kHoldKindFar : kHoldKind;
}

// A point looked up only for its search's side effects.
void LookUpPoint(Character* character, int32_t kind) {
    InteractionRecord ignored;
    Character::FindFreeInteractionPoint(character, kind, &ignored, true, nullptr, false);
}

// The character's list of points of the kind is current: it has been filled.
bool IsPointListCurrent(const Character* character, int32_t kind) {
    return character->interactionListStamps[kind] != 0 &&
           character->interactionListStamps[kind] != kNeverTime;
}

bool TaskRunning(const Character* character, uint64_t type) {
    return ModuleSteps::IsRunning(ModuleSteps::CurrentTaskOfType(character, type));
}

MoveToTask* CurrentMoveTo(const Character* character) {
    return static_cast<MoveToTask*>(ModuleSteps::CurrentTaskOfType(character, MoveToTaskParams::kTypeId));
}

// Shared by following and joining. It aims at a location and no object, and both blend limits
// start at the default; JoinState::MoveToJoinTarget then replaces the controller type and adds an
// arrival radius.
MoveToTaskParams FollowMove(const LocationRef& destination, int32_t speedMode) {
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.settings.engineKey = Module::kFollowMoveKey;
    params.settings.intSettingB = 1;
    params.destination = destination;
    params.settings.moveMode = speedMode;
    params.destinationObject = ObjectId::kNone;
    params.limitA = params.limitB = Module::kDefaultBlendTime;
    params.controllerRequest.hasParams = 0;
    params.controllerRequest.type = Module::kFollowController;
    return params;
}

// Move mode 2 above the run speed, 1 at or below it, so the follower's move matches the leader's
// pace.
int32_t LeaderSpeedMode(const Character* leader) {
    return FlatSpeed(leader) > Module::kLeaderRunSpeed ? 2 : 1;
}

// Where the leader stands: its probe location on the navigation surface, else its probe
// position (a headless level may have no surface under it).
LocationRef LeaderLocation(const Character* leader) {
    LocationRef location;
    leader->GetProbeLocation(&location);
    if (LocationRef::IsValid(location)) return location;
    Vec4 probe;
    leader->GetProbePosition(&probe);
    return LocationRef::At(probe);
}

// The last stop reasons of both tests: the probe set's modes at the character (1, 2), then an
// available ally within the range that was seen together with the character within the span
// (3), walking the world's characters under the world lock; 0 when none holds.
int32_t ProbeOrCrowdReason(const Character* character, GameTime now, float rangeSq, GameTime span) {
    // The two probe tests come before the walk over the characters, so a character inside a probe
    // area never pays for that walk.
    const Vec4 probe = ModuleSteps::WorldPosition(character);
    if (ProbeSet::TestPoint(probe, 1)) return 1;
    if (ProbeSet::TestPoint(probe, 2)) return 2;
    WorldEntityManager* manager = GetWorldEntityManager();
    PairTimeTable* pairs = manager != nullptr ? manager->pairTimeTable : nullptr;
    bool crowded = false;
    ModuleSteps::WalkCharacters([&](Character* other) {
        // Returning true from this callback goes on to the next character; it does not mean that a
        // match was found.
        if (other == character || !TeamRelations::AreAllied(character->team, other->team)) return true;
        if (ModuleSteps::MayActGateHolds(other) || IsBlocked(other) || other->IsBusy()) return true;
        if (ModuleSteps::HasNamedFlag(other, Module::kNoCrowdKey) ||
            !(DistanceSq(character, other) < rangeSq))
            return true;
        // Without a pair table no ally can count as seen together with the character, so reason 3
        // is impossible.
        crowded = pairs != nullptr &&
                  PairTimeTable::TimeSince(pairs, other->GetHandle(), character->GetHandle(), now) < span;
        // Stops the walk at the first ally that matches, since one is enough for reason 3.
        return !crowded;
    });
    return crowded ? 3 : Module::kReasonNone;
}

// Base of all the states here. None of them overrides IsIdle, so a state never reports itself as
// over; what ends the module are the tests Update makes before it asks IsIdle.
class StateBase : public ModuleSteps::ModuleState<Module> {
public:
    bool IsIdle() const override { return true; }
};

// ---- Follow ----

void FollowLeader(Module* module, Character* character, Character* leader) {
    // Used both to start following and to renew it when the move has finished. Without a valid
    // location no move is pushed, but the rest still happens.
    const LocationRef location = LeaderLocation(leader);
    if (LocationRef::IsValid(location)) {
        ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId,
                              FollowMove(location, LeaderSpeedMode(leader)));
    }
    // A follower gives up its interaction point here, so a point claimed while waiting or holding
    // does not stay attached to a character that walks away from it.
    Character::SetInteractionRecord(character, InteractionRecord{}, false);
    Module::PoseFromLeaderDistance(character, leader);
    if (character->eventTracker != nullptr) EventTracker::StampNow(character->eventTracker, module->Now());
}

class FollowState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        SetPostureMode(Owner(), kPostureRun, -1);
        LookUpPoint(Owner(), IsSpecialCharacter(Owner()) ? kFollowKindSpecial : kFollowKind);
        if (Character* leader = Module::GetLeader()) FollowLeader(TheModule(), Owner(), leader);
    }
    bool Tick() override {
        Character* c = Owner();
        Character* leader = Module::GetLeader();
        if (leader == nullptr) return true;
        LookUpPoint(c, IsSpecialCharacter(c) ? kFollowKindSpecial : kFollowKind);
        const LocationRef location = LeaderLocation(leader);
        const float n = Character::NavDistanceTo(c, ModuleSteps::WorldPosition(leader), 0);
        MoveToTask* task = CurrentMoveTo(c);
        const uint32_t status = task != nullptr ? TaskNode::GetStatus(task) : 0;
        // Any one of these breaks off the following: no move task, a completed one, the lookup
        // entry gone, nowhere to go, or a leader farther along the navigation than kFollowBreak.
        if (task == nullptr || status == kTaskCompleted || !Character::HasDistinguishedLookupEntry(c) ||
            !LocationRef::IsValid(location) || n > Module::kFollowBreak) {
            // The held form of the test is used, so a reason found a moment ago still counts and
            // leads to waiting. Without a reason the follow state is asked for again.
            const int32_t reason = TheModule()->GetStopReasonHeld(c);
            Entity::StopMove(c, Module::kDefaultBlendTime);
            TheModule()->SwitchTo(reason != 0 ? &Module::kWaitState : &Module::kFollowState);
            return true;
        }
        // A finished move, unlike a completed one, does not break off the following: a new move
        // toward the leader is pushed.
        if (status == kTaskFinished) {
            FollowLeader(TheModule(), c, leader);
            return true;
        }
        // The running move is steered to the leader's new place and speed instead of being
        // replaced on every tick.
        task->SetDestination(location, 3);
        task->SetMoveMode(LeaderSpeedMode(leader));
        SetEntityPoseScalar(c, Module::MapRange(Module::kUnit, Module::kPoseFar, Module::kPoseNearValue,
                                                Module::kPoseFarValue, Distance(c, leader)));
        if (c->eventTracker != nullptr) EventTracker::StampNow(c->eventTracker, TheModule()->Now());
        return true;
    }
    // Tick sets the pose scalar from the leader's distance, so it has to be put back to one here
    // or the last value would carry over into the next state.
    void Exit() override { SetEntityPoseScalarOne(Owner()); }
};

// ---- Wait ----

bool IdleTaskFinished(const Character* character) {
    // IsAllyRole answers false here, so the last line decides: a missing TaskF4A6 counts as
    // finished just like one that has ended, and that lets WaitState::Tick claim a point.
    const TaskNode* ally = ModuleSteps::CurrentTaskOfType(character, Task12C1Params::kTypeId);
    const TaskNode* idle = ModuleSteps::CurrentTaskOfType(character, TaskF4A6Params::kTypeId);
    if (IsAllyRole(character))
        return (ally != nullptr && TaskNode::GetStatus(ally) == kTaskFinished) ||
               (idle != nullptr && TaskNode::GetStatus(idle) == kTaskFinished);
    return idle == nullptr || TaskNode::GetStatus(idle) == kTaskFinished;
}

void PushIdleTask(Character* character) {
    if (IsAllyRole(character)) {
        Task12C1Params params;
        Task12C1Params::Init(&params);
        ModuleSteps::PushTask(character, Task12C1Params::kTypeId, params);
        return;
    }
    TaskF4A6Params params;
    TaskF4A6Params::Init(&params);
    ModuleSteps::PushTask(character, TaskF4A6Params::kTypeId, params);
}

// The slot-2 component, while it plays and holds a linked record, moves to the linked
// transform.
void UpdateLinkedTransform(Character* character) {
    auto* component = static_cast<CharacterComponent2*>(ComponentTable::Get(character->componentTable, 2));
    if (component == nullptr || !CharacterComponent2::IsAnyChannelActive(component) ||
        CharacterComponent2::GetLinkedRecord(component) == nullptr)
        return;
    CharacterComponent2::UpdateLinkedTransform(component, true);
}

// A running item-use task stands once the tracker has gone a while without its first stamp.
void SetStandByte(const Module* module, Character* character) {
    auto* task = static_cast<Task12C1*>(ModuleSteps::CurrentTaskOfType(character, Task12C1Params::kTypeId));
    if (task == nullptr || TaskNode::GetStatus(task) == kTaskFinished) return;
    // Without a tracker the time is counted from kNeverTime, as if the stamp had never been set.
    const GameTime since = character->eventTracker != nullptr
                               ? EventTracker::TimeSinceOrNever(character->eventTracker, module->Now())
                               : module->Now() - kNeverTime;
    // randomBias places the limit between kStandA and kStandB, so characters do not all change at
    // the same moment. A bias of 0.5 gives the midpoint.
    const GameTime stand = module->Seconds(std::lerp(Module::kStandA, Module::kStandB, module->randomBias));
    task->standByte = since > stand ? 1 : 0;
}

// The hub of the module: the other states come back here when their work ends. From here the
// character goes back to the leader, claims a point and walks to it, or starts a tracked event.
class WaitState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        SetPostureMode(Owner(), kPostureStand, -1);
        StopItemUser(Owner());
        count = 0;
        // Waiting starts at full pace. UpdatePace lowers it from here when the held point or the
        // crowd calls for it.
        TheModule()->paceValue = 1.0f;
        PushIdleTask(Owner());
        LookUpPoint(Owner(), FollowKind(TheModule(), Owner()));
    }
    bool Tick() override;
    void Exit() override { ModuleSteps::CancelTask(Owner()); }

    // Ticks in a row on which a clearly better point was on offer. It falls back to 0 on a tick
    // that reaches the comparison and finds none, so a short-lived offer does not move the
    // character.
    int32_t count = 0;

private:
    // Step 9: the nearest allied crowd distance and whether one of them blocks the character.
    void CrowdWalk(Character* c, float* nearest, bool* blocked) const;
    // Step 10's event branch.
    bool MayStartEvent(Character* c, float v, float crowd) const;
};

// Looks at each allied character that is free to act. nearest ends as the smallest height-weighted
// distance, or kCrowdInit when no ally qualifies; blocked becomes true if at least one ally passes
// all the tests below.
void WaitState::CrowdWalk(Character* c, float* nearest, bool* blocked) const {
    *nearest = Module::kCrowdInit;
    *blocked = false;
    const Vec4 own = ModuleSteps::WorldPosition(c);
    ModuleSteps::WalkCharacters([&](Character* other) {
        if (other == c || !TeamRelations::AreAllied(c->team, other->team) ||
            ModuleSteps::MayActGateHolds(other) || other->IsBusy() || IsBlocked(other) ||
            ModuleSteps::HasNamedFlag(other, Module::kNoCrowdKey))
            return;
        const Vec4 at = ModuleSteps::WorldPosition(other);
        const float d = ModuleSteps::WeightedDistance(at, own, Module::kHeightWeight);
        *nearest = std::fmin(*nearest, d);
        // An ally may block when it stands level with the character or lower by less than
        // kHeightWeight. One that stands higher has already counted for nearest but cannot block.
        if (!(own.y - at.y < Module::kHeightWeight && at.y <= own.y)) return;
        Transform world;
        Transform::GetWorld(&other->transform, &world);
        Vec4 facing = Transform::Forward(&world);
        facing.y = 0.0f;
        Vec4 toward = own - at;
        toward.y = 0.0f;
        const float fl = Length3(facing);
        const float tl = Length3(toward);
        // The cosine between the way the ally faces and the way from it to the character. If
        // either vector has no flat length the cosine is taken as 0, which avoids a division by
        // zero.
        const float dot = fl > 0.0f && tl > 0.0f ? Dot3(facing, toward) / (fl * tl) : 0.0f;
        // The more directly the ally faces the character, the farther it blocks: a cosine at or
        // above kReachCap gives kReachScale, half of kReachCap gives half of that, and kEngageMin
        // is the floor, also for an ally facing away.
        const float reach = std::fmax(
            std::fmin(Module::kReachCap, dot) / Module::kReachCap * Module::kReachScale, Module::kEngageMin);
        const Vec4 eye{0.0f, Module::kEyeOffset, 0.0f, 0.0f};
        // Inside kCrowdNear the ally blocks without the line test; farther out, the probe set's
        // line test at eye offset has to hold too.
        if (d < reach && (d < Module::kCrowdNear || ProbeSet::TestLine(own + eye, at + eye))) *blocked = true;
    });
}

// The tests run from cheap to costly, and the shared cooldown comes last because passing it also
// stamps it. An earlier position would use the cooldown up for a character that then fails another
// test.
bool WaitState::MayStartEvent(Character* c, float v, float crowd) const {
    Module* m = TheModule();
    const GameTime now = m->Now();
    const float lasted = static_cast<float>(TimeToSeconds(now - entryTime));
    const Character* leader = Module::GetLeader();
    if (leader == nullptr) return false;
    // The character must have waited here for a while first. A value v below kIdleNear asks for
    // kIdleShort, any other for kIdleLong.
    if (lasted < (v < Module::kIdleNear ? Module::kIdleShort : Module::kIdleLong)) return false;
    // UpdateFarMode refreshes nearStamp while far mode is off, so its age tells how long the
    // character has been far without a break.
    if (!(now - m->nearStamp > Module::kNearStale) || c->postureMode == kPostureSlow) return false;
    if (!(Distance(c, leader) > Module::kLeaderFar) ||
        !(crowd > Module::kCrowdMin && crowd < Module::kCrowdMax))
        return false;
    if (!m->WantsTrackedEvent(c)) return false;
    CooldownStamps* stamps = GetCooldownStamps();
    // The test and the stamp happen under one lock, so of two characters asking at the same time
    // one sees the other's stamp and just one can pass.
    CooldownStamps::Lock(stamps);
    const bool pass = CooldownStamps::ElapsedSince(stamps, 0) > Module::kJoinCooldown;
    if (pass) CooldownStamps::Stamp(stamps, 0);
    CooldownStamps::Unlock(stamps);
    return pass;
}

// Each tick ends in one of four ways: back to following, on to a tracked event, off to a claimed
// point, or still waiting with the pace updated. SwitchTo is followed by a return on each of these
// ways, so a tick asks for at most one state.
bool WaitState::Tick() {
    Character* c = Owner();
    Module* m = TheModule();
    const GameTime now = m->Now();
    // Shortly after a reaction nothing is decided, not even the return to the leader.
    if (now - c->lastReactionStamp < Module::kReactionQuiet || IsScriptedState(c)) return true;
    // Far mode is itself a stop reason, so a far character stays in this state and looks for
    // points instead of following.
    if (m->GetStopReasonHeld(c) == 0) {
        m->SwitchTo(&Module::kFollowState);
        return true;
    }
    UpdateLinkedTransform(c);
    StopItemUser(c);
    const int32_t kind = FollowKind(m, c);
    InteractionRecord p;
    int32_t kindValue = 0;
    if (!Character::FindFreeInteractionPoint(c, kind, &p, false, &kindValue, false) ||
        !InteractionRecord::IsValid(&p))
        return true;
    const float v = static_cast<float>(kindValue);
    // An unfilled list says nothing reliable about v, so v reaches the tracker, and a point can be
    // claimed, just while the list is current.
    const bool current = IsPointListCurrent(c, kind);
    if (current && c->eventTracker != nullptr) EventTracker::SetTargetValue(c->eventTracker, v);
    SetStandByte(m, c);
    // The range factor depends on the posture: kUnit when slow, kEngageFactor otherwise. A value v
    // of zero counts as out of range whatever the distance.
    const bool inRange =
        v > 0.0f && Character::IsInteractionPointInRange(
                        c, c->postureMode == kPostureSlow ? Module::kUnit : Module::kEngageFactor);
    const bool finished = IdleTaskFinished(c);
    bool claim = false;
    // With its point out of range, or with its idle task over, the character takes the found point
    // without comparing it to v. The point still has to weigh more than kPointScoreMin; otherwise
    // the character stops where it is.
    if ((!inRange || finished) && current) {
        if (!(p.weight > Module::kPointScoreMin)) {
            Entity::StopMove(c, Module::kDefaultBlendTime);
            return true;
        }
        m->followFlags |= Module::kPointAccepted;
        claim = true;
    }
    if (!claim) {
        float crowd = 0.0f;
        bool blocked = false;
        CrowdWalk(c, &crowd, &blocked);
        const bool far = (m->followFlags & Module::kFarMode) != 0;
        const float minimum = far ? Module::kScoreMinFar : Module::kScoreMin;
        const bool held = InteractionRecord::Equals(&p, Character::GetInteractionRecord(c));
        if (p.weight > v && p.weight > minimum && !held) {
            // Says how much better the found point is than v. At v of zero there is nothing to
            // divide by, and kRetryBase stands in as a fixed ratio.
            const float ratio = v > 0.0f ? p.weight / v : Module::kRetryBase;
            // The number of ticks the better point must last, rounded and kept between 0 and
            // kRetryBase. It is kRetryBase divided by a power of the ratio, so the ratio decides
            // how long the character hesitates.
            const float l0 =
                std::rint(std::fmin(std::fmax(Module::kRetryBase / std::pow(ratio, Module::kRetryExp), 0.0f),
                                    Module::kRetryBase));
            // Far characters need a sixth of the ticks, with the fraction dropped: an l0 of 20
            // gives 3, and one below 6 gives 0, which the first offer already meets.
            const int32_t limit = far ? static_cast<int32_t>(l0) / 6 : static_cast<int32_t>(l0);
            ++count;
            const Character* leader = Module::GetLeader();
            const float leaderDistance = leader != nullptr ? Distance(c, leader) : 0.0f;
            Vec4 point{};
            InteractionRecord::GetPosition(&p, &point);
            const bool leaderMoved =
                leader != nullptr &&
                Distance3(point, ModuleSteps::WorldPosition(leader)) > Module::kLeaderMoved;
            const int32_t mode = c->eventTracker != nullptr ? c->eventTracker->mode : 0;
            // The point is claimed when the list is current, the offer has lasted, no ally blocks,
            // the tracker is in mode 1 or 2, and the point either lies well away from the leader
            // or outweighs v by more than kRatioMax. Failing any of these, count keeps its value
            // and the character goes on waiting.
            if (current && count >= limit && !blocked && (leaderMoved || ratio > Module::kRatioMax) &&
                (mode == 1 || mode == 2)) {
                // A probe region at the character accepts the point when nothing else does.
                const bool accept = limit < 6 || v < Module::kFoundMin ||
                                    leaderDistance > Module::kLeaderFar || far ||
                                    now - c->lastAlertStamp > Module::kAlertStale ||
                                    ProbeSet::TestRegion(ModuleSteps::WorldPosition(c));
                // The claim goes ahead either way. The flag tells MoveToHeldPoint which limits the
                // move gets, so a stale one from an earlier claim has to be cleared when this
                // point is not accepted.
                m->followFlags = static_cast<uint8_t>(accept ? m->followFlags | Module::kPointAccepted
                                                             : m->followFlags & ~Module::kPointAccepted);
                claim = true;
            } else {
                m->UpdatePace(c, blocked);
                return true;
            }
        } else {
            // No better point is on offer: the count starts over, and this is the one place from
            // which a tracked event can begin.
            count = 0;
            if (!m->IsIn(&Module::kJoinState) && !m->IsIn(&Module::kEngageState) &&
                MayStartEvent(c, v, crowd)) {
                m->SwitchTo(&Module::kTrackedEventState);
                return true;
            }
            m->UpdatePace(c, blocked);
            return true;
        }
    }
    // The record must be written before the switch, because HoldPointState::MoveToHeldPoint takes
    // its destination from it.
    Character::SetInteractionRecord(c, p, true);
    SetPostureMode(c, kPostureStand, -1);
    m->SwitchTo(&Module::kHoldPointState);
    return true;
}

// ---- Engage ----

class EngageState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        TheModule()->SetPaceFromContact(c);
        TaskD828Params params;
        TaskD828Params::Init(&params, Module::kEngageRecord);
        ModuleSteps::PushTask(c, Module::kEngageTask, params);
        const GameTime duration = Module::kEngageAge;
        TargetRequest::SetToDistinguishedCharacter(&c->targetRequest, c, &duration, 5,
                                                   &TargetRequest::kDefaultLimits, 1);
        StopItemUser(c);
    }
    bool Tick() override {
        Character* c = Owner();
        Module* m = TheModule();
        // This is the short form of the test, without far mode, the first-stamp test and the
        // leader's range, so an engaging character is not pulled away for those.
        if (m->GetStopReasonShort(c) != 0) {
            m->reasonStamp = m->Now();
            m->SwitchTo(&Module::kWaitState);
            return true;
        }
        // reasonStamp is shared with GetStopReasonHeld, so a reason which that test found within
        // the last kShortHeldSpan ends the engaging as well.
        if (m->Now() - m->reasonStamp < Module::kShortHeldSpan) {
            m->SwitchTo(&Module::kWaitState);
            return true;
        }
        m->SetPaceFromContact(c);
        // The state lasts as long as its own task: once that is gone or no longer runs, the
        // character goes back to waiting.
        if (!TaskRunning(c, Module::kEngageTask)) m->SwitchTo(&Module::kWaitState);
        return true;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
};

// ---- TrackedEvent ----

class TrackedEventState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        Task51FAParams params;
        Task51FAParams::Init(&params);
        // When nothing is pending, PendingEventCopy leaves params as Init set them and the task is
        // pushed with those values.
        Module::PendingEventCopy(c, &params);
        EventTracker* tracker = c->eventTracker;
        const uint8_t choice = tracker != nullptr ? tracker->itemChoice : 0;
        // Choice 1 gives the first item type and choice 2 the second; any other value tosses a
        // coin on the low bit of a random number. The order of the tests means that a number is
        // drawn just in that last case.
        params.itemKey = choice == 1 || (choice != 2 && (RandomUInt() & 1u) != 0)
                             ? EventTracker::kFirstItemType
                             : EventTracker::kSecondItemType;
        params.itemValue = tracker != nullptr ? tracker->eventValue : 0;
        ModuleSteps::PushTask(c, Module::kEventTask, params);
    }
    bool Tick() override {
        const TaskNode* task = ModuleSteps::CurrentTaskOfType(Owner(), Module::kEventTask);
        // A task that is missing or has bit 2 in its status is over. The test is on the bit, so
        // other bits set beside it do not matter.
        if (task == nullptr || (TaskNode::GetStatus(task) & 2) != 0)
            TheModule()->SwitchTo(&Module::kWaitState);
        return true;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
};

// ---- HoldPoint ----

class HoldPointState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        arrived = 0;
        count = 0;
        // Must be taken before MoveToHeldPoint runs, which hands it to the move as its start
        // point. Later moves of the same stay keep this first position.
        entryPosition = ModuleSteps::WorldPosition(Owner());
        SetPostureMode(Owner(), kPostureStand, -1);
        MoveToHeldPoint();
        LookUpPoint(Owner(), HoldKind(TheModule(), Owner()));
    }
    bool Tick() override;
    void Exit() override { ModuleSteps::CancelTask(Owner()); }

    int32_t count = 0;
    Vec4 entryPosition{};
    uint8_t arrived = 0;

private:
    void MoveToHeldPoint();
    void DropAndWait(Character* c);
};

bool FinishesAsDetour(Character* c, MoveToTask* task);

// Pushes a walk to the point in the character's record. Without a valid record nothing is pushed,
// and Tick then finds no move task and goes back to waiting.
void HoldPointState::MoveToHeldPoint() {
    Character* c = Owner();
    const InteractionRecord* held = Character::GetInteractionRecord(c);
    if (!InteractionRecord::IsValid(held)) return;
    const bool accepted = (TheModule()->followFlags & Module::kPointAccepted) != 0;
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.settings.engineKey = Module::kFollowMoveKey;
    params.settings.moveMode = 1;
    params.settings.intSettingB = 1;
    // A point of a kind other than 0 is a plain place, reached within an arrival radius. Kind 0
    // sits on an object, which becomes the destination itself, together with the side of the local
    // player.
    if (InteractionRecord::GetKind(held) != 0) {
        params.useArrivalRadius = 1;
        params.arrivalRadius = Module::kArriveRadius;
        Transform at;
        InteractionRecord::GetTransform(held, &at);
        params.destination = LocationRef::At(at.position);
    } else if (EngineObject* object = InteractionRecord::GetObject(held)) {
        params.destinationObject = ObjectId::Make(object);
        params.settings.modeValue = GetSideOfLocalPlayer(c, object);
        // The object controller is asked for just when the tracker applies to this object;
        // otherwise the type set by Init stays.
        if (c->eventTracker != nullptr && EventTracker::ApplyToTarget(c->eventTracker, c, object))
            params.controllerRequest.type = kObjectController;
    }
    // An accepted point gets the default blend time for both limits. For another point limitA is
    // kHoldEndRadius, and limitB is kHoldRadius unless the character has its lookup entry.
    params.limitB = accepted || Character::HasDistinguishedLookupEntry(c) ? Module::kDefaultBlendTime
                                                                          : Module::kHoldRadius;
    params.settings.intSettingA = 1;
    params.limitA = accepted ? Module::kDefaultBlendTime : Module::kHoldEndRadius;
    params.startPoint = entryPosition;
    params.hasStartPoint = 1;
    ModuleSteps::PushTask(c, MoveToTaskParams::kTypeId, params);
}

// A walk whose path runs much longer than the straight way ends: the cells around its target
// are stamped and the task finishes as a detour.
bool FinishesAsDetour(Character* c, MoveToTask* task) {
    const PathObject* path = task->GetPathRecord();
    if (task->IsHolding() || path == nullptr) return false;
    LocationRef destination;
    task->GetDestination(&destination);
    // A path that ends away from the destination, for example one made for an earlier destination,
    // would give a misleading length, so it is not judged.
    if (!PathEndsNear(c, destination, path)) return false;
    float along = 0.0f;
    float straight = 0.0f;
    if (!ComputePathDistanceTo(c, destination, path, &along, &straight)) return false;
    // The path must exceed the straight way by both a factor and a margin. The factor alone would
    // trip on short walks where a few units double the length, the margin alone on long ones where
    // the same few units mean little.
    if (!(straight > Module::kHoldSMin && straight < Module::kHoldSMax &&
          along > straight * Module::kHoldRatio && along > straight + Module::kHoldMargin))
        return false;
    // The cells are stamped before the task is finished. Tick then gives up the point and returns
    // to waiting.
    if (c->eventTracker != nullptr) EventTracker::StampNearbyCells(c->eventTracker, destination.position);
    TaskNode::Finish(task, Module::kDetourResult);
    return true;
}

// The record is cleared first, so the waiting state does not meet the failed point as the one
// already held.
void HoldPointState::DropAndWait(Character* c) {
    Character::SetInteractionRecord(c, InteractionRecord{}, false);
    TheModule()->SwitchTo(&Module::kWaitState);
}

bool HoldPointState::Tick() {
    Character* c = Owner();
    Module* m = TheModule();
    if (IsScriptedState(c)) {
        m->SwitchTo(&Module::kWaitState);
        return true;
    }
    // Following takes priority over the point: as soon as no reason is left, the walk is given up
    // and the character returns to the leader.
    if (m->GetStopReasonHeld(c) == 0) {
        m->SwitchTo(&Module::kFollowState);
        return true;
    }
    if (arrived != 0) {
        MoveToHeldPoint();
        arrived = 0;
    }
    MoveToTask* task = CurrentMoveTo(c);
    // A missing task is treated like a completed one, so the code below this test can use task
    // without a null check.
    const uint32_t status = task != nullptr ? TaskNode::GetStatus(task) : kTaskCompleted;
    if (status == kTaskCompleted) {
        m->SwitchTo(&Module::kWaitState);
        return true;
    }
    const InteractionRecord* held = Character::GetInteractionRecord(c);
    // A completed move kept the record, since the point is now in use. A finished one did not work
    // out: the cells around the point are stamped and the record is dropped.
    if (status == kTaskFinished) {
        Vec4 point{};
        if (InteractionRecord::IsValid(held) && c->eventTracker != nullptr &&
            InteractionRecord::GetPosition(held, &point))
            EventTracker::StampNearbyCells(c->eventTracker, point);
        DropAndWait(c);
        return true;
    }
    if (FinishesAsDetour(c, task)) {
        Entity::StopMove(c, Module::kDefaultBlendTime);
        DropAndWait(c);
        return true;
    }
    // On the way to an object, the move reads the side the player stands on.
    if (EngineObject* object =
            InteractionRecord::GetKind(held) == 0 ? InteractionRecord::GetObject(held) : nullptr)
        task->SetModeValue(GetSideOfLocalPlayer(c, object));
    // In a probe region the point counts as accepted from now on, and the running move gets the
    // same limits MoveToHeldPoint gives an accepted point.
    if (ProbeSet::TestRegion(ModuleSteps::WorldPosition(c))) {
        m->followFlags |= Module::kPointAccepted;
        task->SetLimitA(Module::kDefaultBlendTime);
        task->SetLimitB(Module::kDefaultBlendTime);
    }
    const int32_t kind = HoldKind(m, c);
    InteractionRecord q;
    int32_t kindValue = 0;
    if (!Character::FindFreeInteractionPoint(c, kind, &q, false, &kindValue, false) ||
        !InteractionRecord::IsValid(&q))
        return true;
    const float v = static_cast<float>(kindValue);
    const bool current = IsPointListCurrent(c, kind);
    Vec4 heldPoint{};
    if (current && InteractionRecord::IsValid(held) && c->eventTracker != nullptr &&
        InteractionRecord::GetPosition(held, &heldPoint)) {
        // The value is passed to the tracker while the character is near its held point; farther
        // away it is reset, so the tracker does not credit a character still on its way.
        if (Distance3(heldPoint, ModuleSteps::WorldPosition(c)) < Module::kTrackRange)
            EventTracker::SetTargetValue(c->eventTracker, v);
        else
            EventTracker::ResetTargetValue(c->eventTracker);
    }
    const bool isHeld = InteractionRecord::Equals(&q, held);
    // A found point that outweighs v times kHoldFactor gets radius 0. No distance is below 0, so
    // being close to such a point cannot hold back the change.
    const float radius = v * Module::kHoldFactor < q.weight ? 0.0f : Module::kHoldSwitch;
    // With v at zero, a current list and a point that is not the held one, this block is skipped
    // and the character changes at once. In the other cases the new point has to prove itself
    // first.
    if (v > 0.0f || !current || isHeld) {
        count = 0;
        Vec4 at{};
        InteractionRecord::GetPosition(&q, &at);
        const bool near = Distance3(at, ModuleSteps::WorldPosition(c)) < radius;
        // The character keeps its course when the found point is the one it holds, lies within the
        // radius, or does not weigh enough more than v. With v at 10 the weight must exceed 10
        // times kRatioMax.
        if (isHeld || near || q.weight <= v * Module::kRatioMax || q.weight <= Module::kArriveRadius)
            return true;
        ++count;
        if (!current) return true;
    }
    // The character changes points in mid-walk: the record is replaced and the running move
    // redirected, so no new task is pushed and the state is not left.
    Character::SetInteractionRecord(c, q, true);
    if (EngineObject* object =
            InteractionRecord::GetKind(&q) == 0 ? InteractionRecord::GetObject(&q) : nullptr) {
        task->SetDestinationFromObject(object, 3);
        task->SetModeValue(GetSideOfLocalPlayer(c, object));
        const bool apply =
            c->eventTracker != nullptr && EventTracker::ApplyToTarget(c->eventTracker, c, object);
        // The type is written in both cases, because the move may still carry the object
        // controller from the point it was heading for before.
        task->params.controllerRequest.type = apply ? kObjectController : kDefaultControllerType;
    } else {
        Transform at;
        InteractionRecord::GetTransform(&q, &at);
        task->SetDestination(LocationRef::At(at.position), 3);
        task->params.controllerRequest.type = kDefaultControllerType;
    }
    // A point taken over in mid-walk always counts as accepted, whatever the flag said about the
    // one before.
    m->followFlags |= Module::kPointAccepted;
    task->SetLimitA(Module::kDefaultBlendTime);
    task->SetLimitB(Module::kDefaultBlendTime);
    count = 0;
    return true;
}

// ---- Join ----

class JoinState : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        // Reset on entry, since Tick can only set it. Once it is set, the character heads for the
        // tracked character itself until the join ends.
        useTrackedPosition = 0;
        // The busy flag is what other followers read in FindJoinCandidate and in the crowd walks,
        // so it has to be up for the whole join. Exit takes it down again.
        Character::SetBusy(c, true);
        // Runs before the posture and the move, because both depend on the choice it makes between
        // the spot and the tracked character.
        UpdateJoinBlocked();
        SetPostureMode(c, useTrackedPosition != 0 ? kPostureRun : kPostureStand, -1);
        MoveToJoinTarget();
        EquipForJoin();
        LookUpPoint(c, IsSpecialCharacter(c) ? kFollowKindSpecial : kFollowKind);
    }
    bool Tick() override;
    void Exit() override {
        Character* c = Owner();
        Character::SetBusy(c, false);
        // FindJoinCandidate refuses while a tracked entity resolves, so without this no later join
        // could begin.
        if (c->eventTracker != nullptr) EventTracker::ClearTrackedEntity(c->eventTracker);
    }

    uint8_t useTrackedPosition = 0;

private:
    Character* Tracked() const {
        const EventTracker* tracker = Owner()->eventTracker;
        return tracker != nullptr ? Character::Cast(tracker->tracked.Resolve()) : nullptr;
    }
    LocationRef Destination() const {
        // The tracked character's own place is read anew on each call, so the move keeps up with
        // it, while joinTarget is the spot FindJoinSpot chose last.
        const Character* tracked = Tracked();
        if (useTrackedPosition != 0 && tracked != nullptr) return LeaderLocation(tracked);
        return TheModule()->joinTarget;
    }
    // The spot is dropped for the tracked character itself where an area holds the character or
    // the tracked character already knows the leader.
    void UpdateJoinBlocked() {
        const Character* tracked = Tracked();
        if (useTrackedPosition != 0 || tracked == nullptr) return;
        const Character* leader = Module::GetLeader();
        const EntityHandle leaderHandle = leader != nullptr ? leader->GetHandle() : EntityHandle{};
        if (ProbeSet::TestArea(ModuleSteps::WorldPosition(Owner())) ||
            (leader != nullptr && Character::GetKnowledgeValueExcept(tracked, &leaderHandle, 0) > 0.0f))
            useTrackedPosition = 1;
    }
    // Near the tracked character, a character without its weapon out takes one.
    void EquipForJoin() {
        Character* c = Owner();
        const Character* tracked = Tracked();
        if (tracked == nullptr || IsAllyRole(c) || IsScriptedState(c) || c->IsCarried()) return;
        if (Distance(c, tracked) < Module::kEquipRange && c->GetHeldItem() == nullptr)
            Character::EquipFirstItemOfKind2(c, 0);
    }
    void MoveToJoinTarget() {
        MoveToTaskParams params = FollowMove(Destination(), 2);
        params.useArrivalRadius = 1;
        params.arrivalRadius = Module::kArriveRadius;
        params.controllerRequest.type = Module::kJoinController;
        ModuleSteps::PushTask(Owner(), MoveToTaskParams::kTypeId, params);
    }
};

bool JoinState::Tick() {
    Character* c = Owner();
    Module* m = TheModule();
    LookUpPoint(c, IsSpecialCharacter(c) ? kFollowKindSpecial : kFollowKind);
    Character* tracked = Tracked();
    // The join ends as soon as the tracked character is gone, busy, blocked or left to the leader.
    // Passing true skips the count of other allies, which would be no reason to break off a join
    // under way.
    if (tracked == nullptr || !m->TrackedAvailable(c, true)) {
        m->SwitchTo(&Module::kWaitState);
        return true;
    }
    {
        // The braces end this shared hold before FindJoinSpot takes its own on the same lock.
        const RwSharedHold shared(ProbeSet::GetLock());
        UpdateJoinBlocked();
    }
    int32_t direction = 0;
    LocationRef spot;
    // The spot is searched again on each tick because the tracked character moves. With a tracked
    // entity set, FindJoinSpot skips its age and range limits, so a failure here means that no
    // usable spot is left.
    if (useTrackedPosition == 0 && !m->FindJoinSpot(c, tracked, &spot, &direction)) {
        m->SwitchTo(&Module::kWaitState);
        return true;
    }
    if (useTrackedPosition == 0) m->joinTarget = spot;
    // The tracker cannot be null here: tracked was resolved through it.
    EventTracker::SetTrackedEntity(c->eventTracker, tracked->GetHandle(), m->Now());
    MoveToTask* task = CurrentMoveTo(c);
    const uint32_t status = task != nullptr ? TaskNode::GetStatus(task) : kTaskCompleted;
    // Arrival, or a missing task, ends the join and stamps it. A finished move is different and is
    // simply pushed again below.
    if (status == kTaskCompleted) {
        m->joinStamp = m->Now();
        m->SwitchTo(&Module::kWaitState);
        return true;
    }
    if (status == kTaskFinished) {
        MoveToJoinTarget();
        return true;
    }
    // Steers the running move to the new spot, or to the tracked character, without replacing the
    // task.
    task->SetDestination(Destination(), 3);
    SetPostureMode(c, useTrackedPosition != 0 ? kPostureRun : kPostureStand, -1);
    EquipForJoin();
    return true;
}

}  // namespace

const StateDescriptor BehaviourModule36::kHoldPointState =
    MakeStateDescriptor<HoldPointState>("BehaviourModule36::HoldPoint");
const StateDescriptor BehaviourModule36::kWaitState =
    MakeStateDescriptor<WaitState>("BehaviourModule36::Wait");
const StateDescriptor BehaviourModule36::kEngageState =
    MakeStateDescriptor<EngageState>("BehaviourModule36::Engage");
const StateDescriptor BehaviourModule36::kFollowState =
    MakeStateDescriptor<FollowState>("BehaviourModule36::Follow");
const StateDescriptor BehaviourModule36::kJoinState =
    MakeStateDescriptor<JoinState>("BehaviourModule36::Join");
const StateDescriptor BehaviourModule36::kTrackedEventState =
    MakeStateDescriptor<TrackedEventState>("BehaviourModule36::TrackedEvent");

BehaviourModule36::BehaviourModule36() : BehaviourModule(kName) {
    // kNoPosition marks the join target as not chosen; Activate and FindJoinSpot set the same mark
    // before they look for one.
    joinTarget.position = kNoPosition;
    // One draw in 0 to 1 that shifts several waiting limits of this character together. Activate
    // draws it again.
    randomBias = RandomFloat01();
    followFlags = static_cast<uint8_t>(followFlags & ~(kFarMode | kSwitchRequested));
}

size_t BehaviourModule36::GetLargestStateSize() const {
    // HoldPointState carries the most members of the six states. A state that grows beyond it has
    // to be named here instead, or the storage reported would be too small.
    return sizeof(HoldPointState);
}

bool BehaviourModule36::IsIn(const StateDescriptor* state) const {
    return ModuleSteps::IsInState(runner, state);
}

GameTime BehaviourModule36::Now() const {
    return GetOwnerClock(this)->now;
}

GameTime BehaviourModule36::Seconds(float seconds) const {
    return SecondsToClockTicks(seconds);
}

void BehaviourModule36::SwitchTo(const StateDescriptor* state) {
    StateRunner::SwitchTo(&runner, state);
}

Character* BehaviourModule36::GetLeader() {
    return Character::Cast(GetPlayerCharacter());
}

float BehaviourModule36::MapRange(float a, float b, float c, float d, float x) {
    return RemapClamped(a, b, c, d, x);
}

// Asked by CanActivate and again by each Update, so whatever fails here also ends a module that is
// already running.
bool BehaviourModule36::MayFollow(Character* character) const {
    if (CharacterVariantD::Cast(character) == nullptr) return false;
    const Character* leader = GetLeader();
    if (leader == nullptr || ModuleSteps::MayActGateHolds(leader)) return false;
    // A character that is carried cannot follow; its carrier is marked as touched on the way out.
    if (WorldEntity* carrier = character->carrierHandle.Resolve()) {
        carrier->touched = 1;
        return false;
    }
    if (Character::HasRequestDefinitionFlag(character)) return false;
    if (WorldQuery::GameMode() <= 1) return false;
    // The follower gives up when too much time has passed since the tracker's stamp. The limit
    // lies between two constants by randomBias, so a group does not give up all at once.
    const GameTime t = character->eventTracker != nullptr
                           ? EventTracker::TimeSinceOrNever(character->eventTracker, Now())
                           : Now() - kNeverTime;
    const float limit = IsAllyRole(character) ? std::lerp(kFollowWaitAllyA, kFollowWaitAllyB, randomBias)
                                              : std::lerp(kFollowWaitA, kFollowWaitB, randomBias);
    return t <= Seconds(limit);
}

// Gives the first reason that applies, so the order decides which code is reported when several
// hold. Far mode comes first and hides the rest; the costly probe and crowd tests come last.
int32_t BehaviourModule36::GetStopReason(Character* character) const {
    if ((followFlags & kFarMode) != 0) return kReasonFar;
    const GameTime now = Now();
    const EventTracker* tracker = character->eventTracker;
    if (tracker != nullptr) {
        if (EventTracker::TimeSince(tracker, now) < kFirstStampSpan) return 7;
        if (now - tracker->contactStamp > kContactSpan) return 6;
        if (tracker->contactValue < kContactValueMin) return 8;
    }
    const Character* leader = GetLeader();
    if (leader != nullptr && DistanceSq(character, leader) > kLeaderRangeSq) return 5;
    return ProbeOrCrowdReason(character, now, kCrowdRangeSq, kPairSpan);
}

// Adds a delay to GetStopReason: after the last real reason kReasonHeld is returned until
// kHeldSpan has passed. Without it a character at the edge of a limit would flip between following
// and waiting from tick to tick.
int32_t BehaviourModule36::GetStopReasonHeld(Character* character) {
    const int32_t reason = GetStopReason(character);
    if (reason != 0) {
        reasonStamp = Now();
        return reason;
    }
    return Now() - reasonStamp < kHeldSpan ? kReasonHeld : kReasonNone;
}

// Uses its own contact, crowd and pair limits, and leaves out far mode, the first-stamp test and
// the leader's range, because an engaging character may be away from the leader.
int32_t BehaviourModule36::GetStopReasonShort(Character* character) const {
    const GameTime now = Now();
    if (const EventTracker* tracker = character->eventTracker) {
        if (now - tracker->contactStamp > kContactShortSpan) return 6;
        if (tracker->contactValue < kContactValueMinShort) return 8;
    }
    return ProbeOrCrowdReason(character, now, kCrowdRangeShortSq, kPairShortSpan);
}

int32_t BehaviourModule36::GetStopReasonShortHeld(Character* character) {
    const int32_t reason = GetStopReasonShort(character);
    if (reason != 0) {
        reasonStamp = Now();
        return reason;
    }
    return Now() - reasonStamp < kShortHeldSpan ? kReasonHeld : kReasonNone;
}

// Far mode begins above kFarEnter and ends below kFarLeave; at a distance that meets neither
// condition it stays as it was.
void BehaviourModule36::UpdateFarMode(Character* character) {
    const GameTime now = Now();
    const bool far = (followFlags & kFarMode) != 0;
    // Runs before the leader is looked up, so the stamp stays fresh even without one. After far
    // mode begins it keeps the time of that change.
    if (!far) nearStamp = now;
    const Character* leader = GetLeader();
    if (leader == nullptr) return;
    float d = 0.0f;
    // Without a navigation distance the straight one is used, which can be far shorter than the
    // way there. Between the two band limits it is too vague to decide, so the mode is left alone.
    if (!character->NavTryDistanceTo(ModuleSteps::WorldPosition(leader), &d)) {
        d = Distance(character, leader);
        if (d > kFarBandLow && d < kFarBandHigh) return;
    }
    if (!far && d > kFarEnter) {
        followFlags |= kFarMode;
        // The stamp lies in the future by kFarDelayBase plus a random share of kFarDelaySpread: a
        // draw of 0.5 adds half the spread.
        const GameTime stamp = now + Seconds(RandomFloat01() * kFarDelaySpread + kFarDelayBase);
        if (character->eventTracker != nullptr) EventTracker::SetFarStamp(character->eventTracker, &stamp);
    } else if (far && d < kFarLeave) {
        followFlags = static_cast<uint8_t>(followFlags & ~kFarMode);
    }
}

void BehaviourModule36::UpdateLeaderDistanceFlag(Character* character) {
    const Character* leader = GetLeader();
    if (leader == nullptr) return;
    const float d = Distance(character, leader);
    // The character counts as close unless it is beyond kNearLeader, has a navigation distance
    // that is not negative, and is in the slow posture. The navigation is asked just when the
    // straight distance is already large enough.
    const bool close =
        !(d > kNearLeader && character->NavigationDistance(ModuleSteps::WorldPosition(leader)) >= 0.0f &&
          character->postureMode == kPostureSlow);
    ModuleSteps::SetTravelFlag(character, !close);
    Entity::SetCloseMode(character, close ? 1 : 0);
}

bool BehaviourModule36::PendingEventCopy(Character* character, Task51FAParams* out) {
    EventTracker* tracker = character->eventTracker;
    if (tracker == nullptr) return false;
    // An event that is already current blocks the pending one, so out is filled only when the
    // pending event is next in line.
    if (EventTracker::IsTargetSet(tracker->CurrentEvent())) return false;
    const EventTracker::TargetSpec& pending = tracker->PendingEvent();
    if (!EventTracker::IsTargetSet(pending)) return false;
    Task51FAParams::FromSpec(out, pending);
    return true;
}

bool BehaviourModule36::WantsTrackedEvent(Character* character) const {
    if (IsIn(&kJoinState) || IsIn(&kEngageState) || HasNoEventByte(character)) return false;
    if (IsBlocked(character) || (followFlags & kFarMode) == 0) return false;
    Task51FAParams copy;
    Task51FAParams::Init(&copy);
    // MayTrigger comes second because it needs the tracker, and PendingEventCopy answers true only
    // when there is one.
    return PendingEventCopy(character, &copy) &&
           EventTracker::MayTrigger(character->eventTracker, character, nullptr);
}

const char* BehaviourModule36::DescribeState() const {
    // One buffer per thread: the next call on the same thread overwrites the text, so it must be
    // used or copied before then. Longer text is cut to fit the 96 bytes.
    static thread_local char text[96];
    std::snprintf(text, sizeof text, "%s%s%s", GetStateName(), (followFlags & kFarMode) != 0 ? " far" : "",
                  owner == nullptr          ? ""
                  : owner->postureMode == 3 ? " stand"
                  : owner->postureMode == 4 ? " slow"
                                            : "");
    return text;
}

// Sets the posture from the contact value, except shortly after a reaction, when the posture is
// left as it is.
void BehaviourModule36::SetPaceFromContact(Character* character) {
    if (Now() - character->lastReactionStamp < kPaceQuiet) return;
    const EventTracker* tracker = character->eventTracker;
    const Character* leader = GetLeader();
    if (tracker == nullptr) return;
    if (tracker->contactValue > kContactValueMin && leader != nullptr)
        SetPostureMode(character, DistanceSq(character, leader) > kWalkRangeSq ? kPostureRun : kPostureWalk,
                       -1);
    // Comes second on purpose of order: if a value passes both tests, standing overrides the walk
    // or run just set.
    if (tracker->contactValue < kContactCalm) SetPostureMode(character, kPostureStand, -1);
}

void BehaviourModule36::UpdatePace(Character* character, bool closeFlag) {
    // A held point the leader looks toward the character across slows the pace when something
    // occupies it; a kind-6 point slows it near the character and when the leader is close.
    float b = 0.0f;
    // b gathers what slows the pace. At 0 the pace heads for kUnit; otherwise it heads for 0, and
    // b itself serves as the stiffness of the spring, so a kind-6 point that is both near and
    // flagged close is given the sum of the two amounts.
    const InteractionRecord* held = Character::GetInteractionRecord(character);
    const Character* leader = GetLeader();
    Vec4 point{};
    const Vec4 own = ModuleSteps::WorldPosition(character);
    if (InteractionRecord::IsValid(held) && !character->IsPostureLocked() &&
        InteractionRecord::GetPosition(held, &point)) {
        const bool kindSix = InteractionRecord::GetKind(held) == 6;
        if (!kindSix && leader != nullptr && leader->AcceptsAimPoint(own) &&
            DistanceSquared3(own, ModuleSteps::WorldPosition(leader)) < kPointNearSq &&
            (ProbeSet::TestPoint(point, 1) || ProbeSet::TestPoint(point, 2)))
            b = kPacePenalty;
        if (kindSix && DistanceSquared3(point, own) < kPointKind6NearSq) b += kPaceBonus6;
        if (kindSix && closeFlag) b += kPacePenalty;
    }
    const float target = b == 0.0f ? kUnit : 0.0f;
    const float stiffness = b == 0.0f ? kPaceStiffness : b;
    const int16_t zero = b == 0.0f ? 1 : 0;
    // When the pace changes direction the old speed is dropped; otherwise the spring would carry
    // on the wrong way for a while.
    if (currentZero != zero) paceVelocity = 0.0f;
    previousZero = currentZero;
    currentZero = zero;
    const auto* clock = static_cast<const FrameState*>(ServiceLocator::Get(kFrameStateServiceId));
    // Without a frame clock the step is 0 seconds long.
    const float dt = clock != nullptr ? clock->frameStepSeconds : 0.0f;
    // The spring may overshoot its target, so the result is held between 0 and kUnit before the
    // thresholds read it.
    paceValue = std::fmin(
        std::fmax(SpringDamperStep(&paceVelocity, &paceValue, &target, dt, stiffness), 0.0f), kUnit);
    const CharacterTypeRecord* type = character->typeRef.typeRecord;
    if (type != nullptr && type->fullPaceByte != 0) paceValue = 1.0f;
    if (character->forcedRun != 0) {
        paceValue = 1.0f;
        SetPostureMode(character, kPostureStand, -1);
    } else if (paceValue < kPaceWalk) {
        SetPostureMode(character, kPostureSlow, -1);
    } else if (paceValue > kPaceRun) {
        SetPostureMode(character, kPostureStand, -1);
    }
}

void BehaviourModule36::PoseFromLeaderDistance(Character* character, const Character* leader) {
    SetEntityPoseScalar(
        character, MapRange(kUnit, kPoseFar, kPoseNearValue, kPoseFarValue, Distance(character, leader)));
}

// outValue is written before any test, so the caller has to pass a valid pointer.
bool BehaviourModule36::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    return MayFollow(character);
}

// Clears what an earlier run left behind, sets up the controllers, and picks the first state. The
// switch is only asked for here; unlike Update, this method does not sync the runner.
void BehaviourModule36::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    randomBias = RandomFloat01();
    EventTracker* tracker = character->eventTracker;
    if (tracker != nullptr) tracker->tracked.Clear();
    joinStamp = kNeverTime;
    joinDirection = -1;
    joinTarget = LocationRef{};
    joinTarget.position = kNoPosition;
    Character::SetBusy(character, false);
    Character::ResetControllerSlot(character, kControllerSlot);
    Character::SetNavAgentMode(character, 3);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    ControllerRequest request;
    request.type = kFollowController;
    ModuleSteps::ActivateSlotOne(character, request, kDefaultBlendTime);
    nearStamp = kNeverTime;
    followFlags = static_cast<uint8_t>(followFlags & ~(kFarMode | kSwitchRequested));
    // Must come after the flag is cleared and before the stop reason is asked, because
    // GetStopReason reads far mode first.
    UpdateFarMode(character);
    paceValue = 1.0f;
    SetKeyedTaskValue(character, kKeyedTaskValue);
    if (GetStopReasonHeld(character) != 0) {
        const InteractionRecord* held = Character::GetInteractionRecord(character);
        const uint8_t kind = InteractionRecord::GetKind(held);
        // A character that starts by waiting may keep the point it already has if that is valid,
        // not of kind 5 or 7, and within kPointRange. Otherwise it starts without one.
        const bool holdable = InteractionRecord::IsValid(held) && kind != 5 && kind != 7 &&
                              Character::IsInteractionPointInRange(character, kPointRange);
        if (!holdable) Character::SetInteractionRecord(character, InteractionRecord{}, false);
        SwitchTo(&kWaitState);
        return;
    }
    SwitchTo(&kFollowState);
}

// False ends the module. The refreshes come first because the later tests and the states read
// their results; engaging is tried before joining, and the first switch made ends the call.
bool BehaviourModule36::Update(Character* character) {
    Character* leader = GetLeader();
    if (leader == nullptr || !MayFollow(character)) return false;
    UpdateFarMode(character);
    UpdateGoalSpot(character);
    UpdateLeaderDistanceFlag(character);
    // A tracked event is left to finish: this return comes before the switch request is looked at,
    // so the request takes effect once the event is over.
    if (IsIn(&kTrackedEventState)) return IsIdle(this);
    if ((followFlags & kSwitchRequested) != 0) return false;
    UpdateItem(character);
    if (!IsIn(&kEngageState) && !HasNoEventByte(character)) {
        const float n = Character::NavDistanceTo(character, ModuleSteps::WorldPosition(leader), 0);
        // Engaging needs a leader within a band of navigation distance who acted recently, is
        // engaging within reach, and is known to the character through its lookup entry.
        if (n > kEngageMin && n < kEngageMax && Now() - leader->lastActionStamp < kEngageAge &&
            IsEngagingWithin(leader, kEngageFactor) && Character::HasDistinguishedLookupEntry(character)) {
            SwitchTo(&kEngageState);
            // Synced at once, so the new state is entered during this Update and not at a later
            // sync.
            StateRunner::Sync(&runner);
            return true;
        }
    }
    if (!IsIn(&kJoinState)) {
        if (Character* candidate = FindJoinCandidate(character)) {
            if (FindJoinSpot(character, candidate, &joinTarget, &joinDirection)) {
                // The tracked entity and joinTarget have to be in place before the sync, because
                // JoinState::Enter reads both to choose its destination.
                if (character->eventTracker != nullptr)
                    character->eventTracker->tracked = candidate->GetHandle();
                SwitchTo(&kJoinState);
                StateRunner::Sync(&runner);
                return true;
            }
        }
    }
    return IsIdle(this);
}

// A follower outside a join, free to act and with its item user ready, takes its first
// kind-4 item in hand.
void BehaviourModule36::UpdateItem(Character* character) {
    if (IsIn(&kJoinState) || IsIn(&kTrackedEventState) || IsScriptedState(character) ||
        character->IsCarried())
        return;
    const ItemHandler* handler = CharacterComponentTable::GetItemHandler(character->GetComponentTable());
    if (handler == nullptr || !ItemHandler::CanEquip(handler)) return;
    if (InventoryItem* item = Character::FindItemOfKind4(character)) Character::EquipItem(character, item, 0);
}

// Undoes what Activate and the states set on the character: navigation mode, controller flag, pose
// scalar, close mode, travel flag, tracked entity and keyed value. A slow posture is raised to
// standing, other postures stay.
void BehaviourModule36::End(Character* character) {
    followFlags = static_cast<uint8_t>(followFlags & ~kSwitchRequested);
    Character::ResetNavAgentMode(character);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, false);
    SetEntityPoseScalarOne(character);
    if (character->postureMode == kPostureSlow) SetPostureMode(character, kPostureStand, -1);
    Entity::SetCloseMode(character, 1);
    ModuleSteps::SetTravelFlag(character, false);
    if (EventTracker* tracker = character->eventTracker) {
        EventTracker::ResetTargetValue(tracker);
        tracker->tracked.Clear();
    }
    SetKeyedTaskValue(character, 0);
    ModuleSteps::CancelTask(character);
}

uint64_t BehaviourModule36::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Nothing stops here. The flag makes a later Update return false, and both End and Activate
    // clear it so that it cannot end the next run.
    followFlags |= kSwitchRequested;
    return 0;
}

// ---- placement ----

bool BehaviourModule36::JoinAvailable(const Character* character, const Character* other) {
    // Says nothing about the busy flag, because FindJoinCandidate needs both busy and idle allies
    // and tests the flag itself.
    return other != character && TeamRelations::AreAllied(character->team, other->team) &&
           !ModuleSteps::MayActGateHolds(other) && !Character::IsOwnedHeldItemEngaged(other) &&
           other->GetMode() != 3 && !IsBlocked(other);
}

Character* BehaviourModule36::FindJoinCandidate(Character* character) const {
    const EventTracker* tracker = character->eventTracker;
    if (tracker == nullptr || tracker->tracked.Resolve() != nullptr || IsIn(&kJoinState) ||
        GetLeader() == nullptr)
        return nullptr;
    int32_t busy = 0;
    int32_t idle = 0;
    Character* lastIdle = nullptr;
    ModuleSteps::WalkCharacters([&](Character* other) {
        if (!JoinAvailable(character, other)) return;
        if (other->IsBusy()) {
            ++busy;
        } else {
            ++idle;
            lastIdle = other;
        }
    });
    // Joining makes sense here only while at least one ally is busy; with none, the character
    // stays with the leader.
    if (busy == 0) return nullptr;
    Character* candidate = nullptr;
    // A single idle ally is the obvious choice. With more, the recent pairs decide: for idle A and
    // B and busy C, the pair (A, C) picks A, while (C, A) does not match because its first member
    // is busy.
    if (idle == 1) {
        candidate = lastIdle;
    } else {
        EntityHandle firsts[EventTracker::kPairCapacity];
        EntityHandle seconds[EventTracker::kPairCapacity];
        const int32_t count = EventTracker::GetRecentPairs(tracker, Now(), firsts, seconds);
        for (int32_t i = 0; i < count && candidate == nullptr; ++i) {
            Character* first = Character::Cast(firsts[i].Resolve());
            const Character* second = Character::Cast(seconds[i].Resolve());
            if (first != nullptr && second != nullptr && JoinAvailable(character, first) &&
                !first->IsBusy() && JoinAvailable(character, second) && second->IsBusy())
                candidate = first;
        }
    }
    if (candidate == nullptr || RefusesJoin(character, candidate) ||
        ShouldProcessEntity(character, candidate))
        return nullptr;
    return candidate;
}

// The flat unit vector of v; zero when it has no flat length.
Vec4 FlatUnit(Vec4 v) {
    v.y = 0.0f;
    v.w = 0.0f;
    // For example (3, 7, 4) loses its height, has length 5 and becomes (0.6, 0, 0.8).
    const float length = Length3(v);
    return length > 0.0f ? v * (1.0f / length) : Vec4{};
}

// The direction the character walks its path in, kLookAhead ahead: none (zero) while it stands,
// has its posture locked, is carried or has no path of two points.
Vec4 MovingDirection(const Character* character) {
    const PointSequence* path = character->GetMovementPath();
    if (path == nullptr || path->count < 2 || character->IsPostureLocked() || character->IsCarried() ||
        !(FlatSpeed(character) > Module::kMinMoveSpeed))
        return Vec4{};
    return FlatUnit(PointSequence::PointAtDistance(path, Module::kLookAhead) -
                    ModuleSteps::WorldPosition(character));
}

namespace {

// Where the character steers: the heading its snapshot holds, while the snapshot marks it valid;
// else its own facing.
Vec4 SteeringDirection(const Character* character, const Vec4& facing) {
    const CharacterSnapshot* snapshot = GetAttachedSnapshot(character);
    if (snapshot == nullptr || (snapshot->headingFlags & CharacterSnapshot::kHeadingValid) == 0)
        return facing;
    return FlatUnit(snapshot->heading);
}

}  // namespace

// Tries a ring of spots around the candidate and keeps the cheapest one the character can walk to.
// It serves both the first choice of a candidate and each tick of a running join, which is told
// apart by whether the tracker's tracked entity resolves.
bool BehaviourModule36::FindJoinSpot(Character* character, Character* candidate, LocationRef* out,
                                     int32_t* direction) const {
    const Character* leader = GetLeader();
    if (leader == nullptr || candidate == nullptr) return false;
    const bool tracked =
        character->eventTracker != nullptr && character->eventTracker->tracked.Resolve() != nullptr;
    WorldEntityManager* manager = GetWorldEntityManager();
    PairTimeTable* pairs = manager != nullptr ? manager->pairTimeTable : nullptr;
    // How long ago the leader and the candidate were last seen together; without a pair table it
    // is counted from kNeverTime.
    const GameTime pairAge =
        pairs != nullptr ? PairTimeTable::TimeSince(pairs, leader->GetHandle(), candidate->GetHandle(), Now())
                         : Now() - kNeverTime;
    // Held to the end of the method, so the probe regions stay the same for all the directions
    // compared.
    const RwSharedHold probes(ProbeSet::GetLock());
    // A carried candidate is looked for where its carrier is.
    const Character* standIn = Character::Cast(candidate->carrierHandle.Resolve());
    Vec4 p{};
    (standIn != nullptr ? standIn : candidate)->GetProbePosition(&p);
    if (p.w == 0.0f) return false;
    const float n = Character::NavDistanceTo(character, LocationRef::At(p));
    const float dL = Distance(candidate, leader);
    // For a first choice the candidate must have been seen with the leader recently and be within
    // kJoinRange of the leader. A join under way is not measured by this again.
    if (!tracked && (pairAge > Seconds(n < kJoinNavNear ? kJoinAgeNear : kJoinAgeFar) || dL > kJoinRange))
        return false;
    const Vec4 moving = MovingDirection(character);
    const float across = Character::GetRadius(candidate) + kJoinRadiusA;
    LocationRef centre;
    LocationRef::FindNearest(&centre, p, 1, 0.0f, Vec4{}, across, across + kArriveRadius, 0xffff);
    if (!LocationRef::IsValid(centre)) return false;
    *out = LocationRef{};
    // From here on a failure leaves out without a position, so a caller must not use it when the
    // answer is false.
    out->position = kNoPosition;

    const Vec4 c = LocationRef::GetPosition(centre);
    const EntityHandle leaderHandle = leader->GetHandle();
    const bool known = Character::GetKnowledgeValueExcept(character, &leaderHandle, 0) > 0.0f;
    // The longest way accepted depends on whether the character knows the leader and whether the
    // join is already under way.
    const float cap = known && tracked ? kJoinCapKnownTracked
                      : known          ? kJoinCapKnown
                      : tracked        ? kJoinCapTracked
                                       : kJoinRange;
    Transform world;
    Transform::GetWorld(&character->transform, &world);
    const Vec4 facing = FlatUnit(Transform::Forward(&world));
    const Vec4 steering = SteeringDirection(character, facing);
    // The ring widens with the distance between candidate and leader, from kUnit up to
    // kJoinRingMax.
    const float r = MapRange(kJoinDistLo, kJoinDistHi, kUnit, kJoinRingMax, dL);
    float best = kNoCost;
    for (int32_t i = 0; i < kGoalDirections; ++i) {
        const float angle = static_cast<float>(i) * kJoinAngleStepA * kJoinAngleStepB;
        Vec4 hit{};
        if (RunStraightQuery(centre, Vec4{std::sin(angle) * r, 0.0f, std::cos(angle) * r, 0.0f}, 0, &hit) > 1)
            continue;
        // A ray cut short close to the candidate would put the character on top of it, so that
        // direction is dropped.
        if (std::hypot(hit.x - c.x, hit.z - c.z) < kJoinMinSpacing) continue;
        const LocationRef spot = LocationRef::At(hit);
        NavPath path;
        Character::NavQueryInto(character, &path, spot);
        if (!NavPath::IsValid(&path) || path.count < 2) continue;
        const Vec4 last = path.points[path.count - 1];
        // A path that stops short of the spot means the spot cannot be reached.
        if (!(Distance3(last, hit) < kArriveRadius)) continue;
        const float L = NavPath::GetLength(&path);
        if (L == kNoCost || L > cap) continue;
        // Unless the leader is known, the way there must stay out of the probe regions but for
        // its last stretch.
        if (!known && ProbeSet::ClearLength(path.points, path.count,
                                            L - (tracked ? kJoinTrimTracked : kJoinTrimFree)) != 0.0f)
            continue;
        const Vec4 u = FlatUnit(c - last);
        const Vec4 ahead = FlatUnit(path.points[1] - path.points[0]);
        // Turning back costs extra: a moving character whose path would start against its present
        // direction pays kTurnPenalty. One that stands has a zero vector and pays kUnit like the
        // rest.
        const float w = Length3(moving) > 0.0f && Dot3(moving, ahead) < kTurnDot ? kTurnPenalty : kUnit;
        // Path length plus the turns. A spot whose way on to the candidate matches both facing and
        // steering adds nothing for either, so a path of 12 units then costs 12 plus w.
        const float cost = MapRange(kFacingLo, kUnit, kFacingHiA, 0.0f, Dot3(facing, u)) + L +
                           MapRange(kFacingLo, kUnit, kFacingHiB, 0.0f, Dot3(steering, u)) + w;
        // On equal cost the earlier direction stays.
        if (!(cost < best)) continue;
        best = cost;
        *out = spot;
        *direction = i;
    }
    return best < kNoCost;
}

bool BehaviourModule36::TrackedAvailable(Character* character, bool requireOnly) const {
    const Character* tracked = character->eventTracker != nullptr
                                   ? Character::Cast(character->eventTracker->tracked.Resolve())
                                   : nullptr;
    if (tracked == nullptr || GetLeader() == nullptr) return false;
    const Character* leader = GetLeader();
    if (ModuleSteps::MayActGateHolds(tracked) || !TeamRelations::AreAllied(character->team, tracked->team) ||
        Character::IsOwnedHeldItemEngaged(tracked) || tracked->IsBusy() || IsBlocked(tracked))
        return false;
    // A character the leader has just met and linked with near it, or one just linked to the
    // leader, is left to the leader.
    if (Distance(tracked, leader) < kJoinLeaderNear) {
        const WorldEntityManager* manager = GetWorldEntityManager();
        PairTimeTable* pairs = manager != nullptr ? manager->pairTimeTable : nullptr;
        const GameTime now = Now();
        const bool leaderMet =
            pairs != nullptr &&
            PairTimeTable::TimeSince(pairs, leader->GetHandle(), tracked->GetHandle(), now) < kLinkSpan &&
            leader->linkedEntity.Resolve() == tracked;
        const bool linkedToLeader =
            now - tracked->linkStamp < kLinkSpan && tracked->linkedEntity.Resolve() == leader;
        if (leaderMet || linkedToLeader) return false;
    }
    if (requireOnly) return true;
    int32_t others = 0;
    ModuleSteps::WalkCharacters([&](Character* other) {
        if (other != character && TeamRelations::AreAllied(character->team, other->team) &&
            !ModuleSteps::MayActGateHolds(other) && !Character::IsOwnedHeldItemEngaged(other) &&
            !other->IsBusy() && other->GetMode() != 3 && !IsBlocked(other))
            ++others;
    });
    // The tracked character is not left out of this count, so unless its mode is 3 it is itself
    // one of the two allowed.
    return others <= 2;
}

void BehaviourModule36::UpdateGoalSpot(Character* character) {
    EventTracker* tracker = character->eventTracker;
    if (tracker == nullptr) return;
    // The old goal goes first, so each early return below leaves the tracker without one instead
    // of with a stale one.
    EventTracker::ClearGoal(tracker);
    const Character* leader = GetLeader();
    if (leader == nullptr) return;
    // The spots are searched from where the character stands on its navigation surface; off
    // the surface, or outside a walkable region, there is none.
    const LocationRef standing = LocationRef::FromPoint(ModuleSteps::WorldPosition(character));
    if (!LocationRef::IsValid(standing) || LocationRef::GetRegion(&standing) == nullptr) return;
    const Vec4 p = LocationRef::GetPosition(standing);
    // The rays start a little above the surface, but the goal further down is measured from p, on
    // the surface itself.
    const Vec4 v{p.x, p.y + kGoalLift, p.z, 1.0f};
    const Vec4 l = ModuleSteps::WorldPosition(leader);
    float centre[kGoalDirections];
    float leaderDistance[kGoalDirections];
    float cosine[kGoalDirections];
    Vec4 directions[kGoalDirections];
    for (int32_t i = 0; i < kGoalDirections; ++i) {
        // Sixteen rays, 22.5 degrees apart: index 0 points along z and index 4, at 90 degrees,
        // along x.
        const float angle = static_cast<float>(i) * kTwoPi / kGoalDirections;
        directions[i] = Vec4{std::sin(angle), 0.0f, std::cos(angle), 0.0f};
        const Vec4 end = v + directions[i] * kGoalRayLength;
        // Set to the far end beforehand, so a query that leaves hit alone counts as a free ray of
        // full length.
        Vec4 hit = end;
        RunStraightQuery(LocationRef::At(v), end - v, 0, &hit);
        centre[i] = Distance3(v, hit);
        leaderDistance[i] = Distance3(hit, l);
        Vec4 toHit = hit - v;
        Vec4 toLeader = l - v;
        const float a = Length3(toHit);
        const float b = Length3(toLeader);
        // A length of zero gives 1, the value for straight toward the leader, so such a direction
        // is not mistaken for one leading away.
        cosine[i] = a > 0.0f && b > 0.0f ? Dot3(toHit, toLeader) / (a * b) : 1.0f;
    }
    int32_t chosen = -1;
    for (int32_t i = 0; i < kGoalDirections; ++i) {
        // Both neighbours must be open as well, so a narrow gap is not chosen. The indices wrap
        // around: for direction 0 the one before is 15, and for 15 the one after is 0.
        const float before = centre[(i + kGoalDirections - 1) % kGoalDirections];
        const float after = centre[(i + 1) % kGoalDirections];
        if (!(centre[i] > kGoalMin) || !(before > kGoalNeighbourMin) || !(after > kGoalNeighbourMin))
            continue;
        if (!(leaderDistance[i] > kGoalLeaderMin)) continue;
        // A direction turned toward the leader is still accepted if its end lies farther than
        // kGoalFar from the leader.
        if (!(cosine[i] < kGoalFacing) && !(leaderDistance[i] > kGoalFar)) continue;
        // The longest open ray wins, and the lower index on a tie.
        if (chosen < 0 || centre[i] > centre[chosen]) chosen = i;
    }
    if (chosen < 0) return;
    tracker->goal.spec = EventTracker::TargetSpec{};
    tracker->goal.radius = 24.0f;
    tracker->goal.present = 1;
    tracker->goal.target = p + directions[chosen] * kGoalScale;
}

// Filed under its slot, so a character whose type lists slot 36 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule36>(36);
