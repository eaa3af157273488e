/*
 * Moves a variant-E character between three runner states: it watches until it has waited long
 * enough, walks to a chosen point, and wanders once that walk is over or no point turns up. Update
 * decides whether the module goes on and refreshes the exposure flag and observed time that the
 * state ticks read. The state objects hold short-lived numbers and pass their ticks to module
 * methods, which make the switches. What must outlive a switch, such as moduleFlags, the watch
 * clock and the chosen point, lives in the module. Activate has to reset these before it enters
 * the first state, because entering the watch consumes the restart flag.
 */
#include "behaviour/modules/behaviour_module3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/core/time.h"
#include "engine/data/curve.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/placement_table.h"
#include "events/event_entity_hooks.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/inventory.h"
#include "targeting/damage/debug_text.h"
#include "tasks/move_to_task.h"
#include "tasks/task12c1.h"
#include "tasks/task_controller.h"

namespace {

using VariantESteps::Owner;

// How fresh the tracked record must be for an activation to start in the watch.
constexpr int64_t kFreshNoticeSeconds = 30;
constexpr double kFreshRecordSeconds = 60.0;
// The facing threshold of the exposure test and the dwell limit at a watch point share one
// value; the retreat asks the target to face away by more than its own threshold.
constexpr float kFacingThreshold = 0.5f;
// Retuning the facing test also moves this limit: the same 0.5 is a dot product there and half a
// second here.
constexpr float kDwellLimitSeconds = kFacingThreshold;
// Between unit vectors a dot product of 0.5 is an angle of 60 degrees, so larger values mean a
// narrower cone.
constexpr float kRetreatThreshold = 0.5f;
// The curves read the view angle in degrees.
constexpr float kAngleScale = 57.2957795f;
// The interrupt reply: a character moving faster than this, or farther along its motion.
constexpr float kInterruptSpeed = 0.5f;
// Compared with the motion vector after its height is dropped, so purely vertical motion does not
// reach it.
constexpr float kMotionMeasureLimit = 0.25f;
// The 24 is the number of characters in the name, so the two have to change together.
constexpr uint64_t kMoveParamsType = HashName64("unobserved approach move", 24);

GameTime Seconds(int64_t s) {
    return SecondsToWorldTime(s);
}

Vec4 Flat(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

// Null stands both for no target and for a target whose kind is not 0, so callers treat the two
// cases alike.
const EngineObject* PlainTarget(const Character* character) {
    const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
    return target != nullptr && target->kind == 0 ? target : nullptr;
}

// The current target's direction from the character, and which way the target faces.
Vec4 TargetDirection(const EngineObject* target, const Character* character) {
    // If both positions coincide the result is the zero vector; its dot products are 0 and fail
    // every threshold used here.
    return VariantESteps::NormaliseOrZero(target->position - VariantESteps::WorldPosition(character));
}
// Only the rotation is copied into an identity transform, so the target's position has no part in
// the result.
Vec4 TargetFacing(const EngineObject* target) {
    Transform turn;
    Transform::InitIdentity(&turn);
    turn.rotation = target->rotation;
    return Transform::Forward(&turn);
}

// Time in the state is on the owner's clock, from the stamp its entry took.
GameTime TimeInState(const BehaviourModule3* module) {
    // With no current state the stamp means nothing, so the time reads 0 instead of the age of an
    // old stamp.
    return module->runner.GetCurrent() != nullptr ? VariantESteps::Now(module) - module->stateEnteredAt : 0;
}

void StampEntry(BehaviourModule3* module) {
    module->stateEnteredAt = VariantESteps::Now(module);
}

// A finished move can still be the current task, so the type test alone would report a walk that
// is already over.
bool MoveRunning(const Character* character) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType()) &&
           (task->status & kTaskFinished) == 0;
}

// False also when there is no coordinator, which is why DropLeaveRole can use the coordinator
// without a null test of its own.
bool HoldsLeaveRole(const Character* character) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    return coordinator != nullptr &&
           ActorCoordinator::HasRole(coordinator, character, BehaviourModule3::kLeaveWatchRole);
}

// May be called repeatedly: the hold tick calls it on every tick past the role time, and the
// state's exit calls it again.
void DropLeaveRole(Character* character) {
    if (HoldsLeaveRole(character))
        ActorCoordinator::DropRole(Character::GetCoordinator(character), character,
                                   BehaviourModule3::kLeaveWatchRole);
}

class WatchStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        StampEntry(Module());
        Module()->WatchEnter();
    }
    bool Tick() override {
        Module()->WatchTick();
        return true;
    }
    void Exit() override { Module()->WatchExit(); }
    bool IsIdle() const override { return true; }
    BehaviourModule3* Module() const { return static_cast<BehaviourModule3*>(owner); }

    static constexpr uint8_t kRecordActive = 0x01;
    // An active record sets both bits (0x03), while one that passes only the second test sets this
    // bit alone (0x02).
    static constexpr uint8_t kRecordActiveOrSecond = 0x02;
    // Radians; multiplied by kAngleScale wherever a curve or the debug text needs degrees.
    float viewAngle = 0.0f;
    float waitedTime = 0.0f;
    float requiredTime = 0.0f;
    // Seconds summed over the frames in which the held point counts as a watch point; a frame that
    // fails the test leaves the sum unchanged.
    float pointDwell = 0.0f;
    uint8_t stateFlags = 0;
};

class HoldPointStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        StampEntry(static_cast<BehaviourModule3*>(owner));
        pointChosen = 0;
    }
    bool Tick() override {
        static_cast<BehaviourModule3*>(owner)->HoldPointTick();
        return true;
    }
    void Exit() override { static_cast<BehaviourModule3*>(owner)->HoldPointExit(); }
    bool IsIdle() const override { return true; }
    // 0 while the state is still looking for a point, 1 once a walk to one has been started; the
    // tick takes a different path for each.
    uint8_t pointChosen = 0;
};

class WanderStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override {
        StampEntry(static_cast<BehaviourModule3*>(owner));
        wanderCount = 0;
        if (Character* character = static_cast<BehaviourModule3*>(owner)->owner) character->ResetQuery(0);
    }
    bool Tick() override {
        static_cast<BehaviourModule3*>(owner)->WanderTick();
        return true;
    }
    void Exit() override {
        Character* character = static_cast<BehaviourModule3*>(owner)->owner;
        if (character == nullptr) return;
        // The walk has to end with the state, since the hold tick takes any unfinished move task
        // for its own walk.
        ModuleSteps::CancelTask(character);
        character->ResetQuery(0);
    }
    bool IsIdle() const override { return true; }
    // Counts walks that were started, not points that were reached.
    uint32_t wanderCount = 0;
};

}  // namespace

const StateDescriptor BehaviourModule3::kWatchState = MakeStateDescriptor<WatchStateObject>("watch");
const StateDescriptor BehaviourModule3::kHoldPointState =
    MakeStateDescriptor<HoldPointStateObject>("hold point");
const StateDescriptor BehaviourModule3::kWanderState = MakeStateDescriptor<WanderStateObject>("wander");

// A state class added to this module has to join this list, or the reported size may be too small
// for it.
size_t BehaviourModule3::GetLargestStateSize() const {
    return std::max({sizeof(WatchStateObject), sizeof(HoldPointStateObject), sizeof(WanderStateObject)});
}

bool BehaviourModule3::IsIn(const StateDescriptor* state) const {
    return ModuleSteps::IsInState(runner, state);
}

void BehaviourModule3::EnterWatchState() {
    StateRunner::SwitchTo(&runner, &kWatchState);
}
void BehaviourModule3::EnterHoldPointState() {
    StateRunner::SwitchTo(&runner, &kHoldPointState);
}
void BehaviourModule3::EnterWanderState() {
    StateRunner::SwitchTo(&runner, &kWanderState);
}

// ---- activation, continuation, end ----

bool BehaviourModule3::CanActivate(Character* character, uint64_t* /*outValue*/) {
    // The cast doubles as the type test: a character that is not variant E gives null and is
    // refused.
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return false;
    // The alert state is tested only here, so it blocks a start but does not end a running module
    // through Update; the forbidding entry does both.
    return !CharacterVariantE::IsWithinTimedWindow(e) && !e->IsAlertState() &&
           e->selectedEntry != kSelectedEntryForbidding;
}

void BehaviourModule3::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    if (e->activityMode != 2) Character::SetActivityMode(e, 2, -1);
    if (e->behaviourState != nullptr) e->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    // Empties the record so that no point from an earlier run is carried into this one.
    InteractionRecord::Init(&pointRecord);
    activatedAt = VariantESteps::Now(this);
    observedTime = 0.0f;
    // kBlocked must go because Update returns false while it is set. The restart flag makes the
    // first watch of this run start its clock from its own entry, even if hold or wander comes
    // first.
    moduleFlags =
        static_cast<uint8_t>((moduleFlags & ~(kRetreatPointChosen | kBlocked)) | kRestartWatchClock);

    const KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(e);
    bool fresh = false;
    if (VariantESteps::IsRecordActive(record)) {
        GameTime age = 0;
        record->TimeSince(&age);
        // Either test is enough, but only for an active record. With the last notice 40 s ago the
        // 30 s test fails, yet a record aged 45 s still passes the 60 s test and the module starts
        // in the watch.
        fresh = activatedAt - e->noticeStamp < Seconds(kFreshNoticeSeconds) ||
                TimeToSeconds(age) < kFreshRecordSeconds;
    }
    if (fresh || (e->variantFlagsB & CharacterVariantE::kEventSourceNoted) != 0)
        EnterWatchState();
    else
        EnterHoldPointState();
}

bool BehaviourModule3::Update(Character* character) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return false;
    if ((moduleFlags & kBlocked) != 0 || e->selectedEntry == kSelectedEntryForbidding) return false;
    // Any other kind of item keeps the module running and skips everything below, so the exposure
    // flag and the observed time stay frozen meanwhile.
    if (const InventoryItem* item = e->GetCurrentItem();
        item != nullptr && item->kind != kItemKindKeepsChecks)
        return true;
    const KnowledgeEntryBase* tracked = Character::GetTrackedKnowledgeRecord(e);
    // During the timed window the module goes on unless there is a tracked record that fails the
    // third test; having no record at all also lets it go on.
    if (CharacterVariantE::IsWithinTimedWindow(e))
        return !(tracked != nullptr && !VariantESteps::PassesThirdTest(tracked));

    if (WorldEntity* target = VariantESteps::GetWatchedEntity(e)) {
        const Vec4 toTarget = VariantESteps::WorldPosition(target) - VariantESteps::WorldPosition(e);
        const EngineObject* plain = PlainTarget(e);
        // Facing needs a plain target and a view direction within 60 degrees of the watched
        // entity, because the current target and the watched entity may be different things.
        const bool faced =
            plain != nullptr && e->IsFacingTarget() &&
            Dot3(TargetDirection(plain, e), VariantESteps::NormaliseOrZero(toTarget)) > kFacingThreshold;
        // Without a type record the distance is 0, so with a stance kind above 1 any separation
        // counts as far.
        const float far = e->typeRef.typeRecord != nullptr ? e->typeRef.typeRecord->watchFarDistance : 0.0f;
        const bool farAway = e->GetStanceKind() > 1 && Length3(toTarget) > far;
        moduleFlags = farAway ? (moduleFlags | kFarFromTarget) : (moduleFlags & ~kFarFromTarget);
        // Exposed means the watched entity is aware of a character that is neither facing it nor
        // far away. One failed condition clears the flag in the same update.
        const bool exposed = !faced && EventEntity::IsAwareOf(target, e) && !farAway;
        moduleFlags = exposed ? (moduleFlags | kExposed) : (moduleFlags & ~kExposed);
    } else {
        // With nothing to watch only the exposure is cleared; the far flag keeps its last value.
        moduleFlags &= static_cast<uint8_t>(~kExposed);
    }

    if ((moduleFlags & kExposed) != 0) {
        // Grows only in exposed frames and is not cleared when exposure stops, so separate spells
        // add up until an activation or a restart of the watch clock.
        observedTime += GetFrameDeltaTime();
        const CharacterTypeRecord* type = e->typeRef.typeRecord;
        const float delay = type != nullptr ? type->exposureDelaySeconds : 0.0f;
        const float range = type != nullptr ? type->exposureRange : 0.0f;
        // The delay runs from activation, not from the start of the exposure. A missing type
        // record gives delay 0 and range 0, and as no squared distance is below 0 the window then
        // stays shut.
        if (VariantESteps::Now(this) - activatedAt > SecondsToClockTicks(delay) && e->knowledge != nullptr) {
            WorldEntity* target = VariantESteps::GetWatchedEntity(e);
            // The record found is used only under the shared lock. The outcome is copied into a
            // bool, so the lock is already released when the timed window is set.
            e->knowledge->Lock.LockShared();
            const KnowledgeEntryBase* known =
                target != nullptr ? ActorKnowledge::FindNewestByHandle(e->knowledge, target->GetHandle())
                                  : nullptr;
            // Both sides are squares, which avoids a root: a range of 5 is compared as 25.
            const bool close = VariantESteps::IsRecordActive(known) &&
                               VariantESteps::RecordDistanceSquared(known, e) < range * range;
            e->knowledge->Lock.UnlockShared();
            if (close) {
                CharacterVariantE::SetTimedWindow(e, kTimedWindowSeconds);
                return true;
            }
        }
    }

    const PlacementRecord* placed = Character::GetIndexedRecord(e);
    if (placed != nullptr && PlacementRecord::ListsEntry(placed, kLinkEntry) && e->PassesLinkQuery()) {
        CharacterVariantE::SetTimedWindow(e, kTimedWindowSeconds);
        return true;
    }

    // Brings the character back from hold or wander. The state test keeps a watch that is already
    // running from being entered again by this line.
    if (!IsIn(&kWatchState) && (AnyMemberRecentlyNoticed() || IsOwnerStampRecent())) EnterWatchState();
    return IsIdle(this);
}

bool BehaviourModule3::AnyMemberRecentlyNoticed() const {
    const Character* character = owner;
    if (character == nullptr || IsIn(&kWatchState)) return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr || character->knowledge == nullptr) return false;
    bool noticed = false;
    character->knowledge->Lock.LockShared();
    // The loop ends through its condition as soon as a member qualifies, so every path reaches the
    // unlock below; a return from inside would leave the lock held.
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         !noticed && h != MemberSet::End(&coordinator->members); ++h) {
        const Character* member = Character::Cast(h->Resolve());
        // Handles that no longer resolve, the character itself and members whose acting is blocked
        // are passed over.
        if (member == nullptr || member == character || member->IsActBlocked()) continue;
        const KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(character->knowledge, *h);
        if (entry == nullptr || entry->Kind != kEntryKindMember || !VariantESteps::IsRecordActive(entry))
            continue;
        GameTime newest = 0;
        GameTime first = 0;
        entry->GetNewestStamp(&newest);
        entry->GetFirstStamp(&first);
        // This is the gap between the entry's own two stamps, in either order, not its age: stamps
        // at 100 s and 104 s give 4 s whatever the time is now.
        const GameTime apart = newest > first ? newest - first : first - newest;
        noticed = apart <= Seconds(kMemberNoticeSeconds);
    }
    character->knowledge->Lock.UnlockShared();
    return noticed;
}

bool BehaviourModule3::IsOwnerStampRecent() const {
    const Character* character = owner;
    return character != nullptr &&
           VariantESteps::Now(this) - character->lastAlertStamp <= Seconds(kRecentSeconds);
}

void BehaviourModule3::End(Character* character) {
    if (CharacterVariantE::Cast(character) == nullptr) return;
    if (CharacterComponent22* actions = VariantESteps::GetActionComponent(character)) actions->Notify();
    // A freshly initialised record means no interaction, so setting it takes the character off the
    // point it was using.
    InteractionRecord none;
    InteractionRecord::Init(&none);
    Character::SetInteractionRecord(character, none, false);
}

// ---- messages ----

bool BehaviourModule3::MayBeInterrupted() const {
    const Character* character = owner;
    Vec4 motion;
    character->GetMotionVector(&motion);
    bool navFlag = false;
    Character::NavTestPointFlag(character, character->navigationLocation, &navFlag);
    // Moving needs a ready link, enough speed and no current target, plus either the navigation
    // flag or enough horizontal motion. If any of these is missing the reply is yes.
    const bool moving = Character::IsLinkReady(character) && Length3(motion) > kInterruptSpeed &&
                        character->GetCurrentTarget() == nullptr &&
                        (navFlag || Length3(Flat(motion)) > kMotionMeasureLimit);
    if (!moving) return true;
    // For a moving character, wander and a retreat may be interrupted and the watch may not. A
    // hold without a retreat may be interrupted only after kHoldRoleSeconds in the state.
    if ((moduleFlags & kRetreatPointChosen) != 0 || !IsIn(&kHoldPointState)) return !IsIn(&kWatchState);
    return TimeInState(this) >= Seconds(kHoldRoleSeconds);
}

void BehaviourModule3::OnMessage(Character* character, NamedMessage* message) {
    if (CharacterVariantE::Cast(character) == nullptr) return;
    switch (message->id) {
        case kHoldOrWanderQuery:
            message->result = TypedValue::MakeBool(IsIn(&kHoldPointState) || IsIn(&kWanderState));
            break;
        case kWatchQuery:
            message->result = TypedValue::MakeBool(IsIn(&kWatchState));
            break;
        case kWanderQuery:
            message->result = TypedValue::MakeBool(IsIn(&kWanderState));
            break;
        case kHoldWithoutRetreatQuery:
            message->result =
                TypedValue::MakeBool(IsIn(&kHoldPointState) && (moduleFlags & kRetreatPointChosen) == 0);
            break;
        case kInterruptQuery:
            message->result = TypedValue::MakeBool(MayBeInterrupted());
            break;
        case kForceWatchMessage:
            // A watch already in progress is left alone, so repeated messages do not start it
            // over.
            if (!IsIn(&kWatchState)) EnterWatchState();
            break;
        case kWanderToWatchMessage:
            if (IsIn(&kWanderState)) EnterWatchState();
            break;
        default:
            // Messages this module does not know go on to the character's task controller, if it
            // has one.
            if (character->taskController != nullptr)
                TaskControllerBase::DeliverMessage(character->taskController, message);
            break;
    }
}

// ---- queries ----

const char* BehaviourModule3::Describe(char* out, size_t capacity) const {
    const StateDescriptor* state = runner.GetCurrentDescriptor();
    const KnowledgeEntryBase* record =
        owner != nullptr ? Character::GetTrackedKnowledgeRecord(owner) : nullptr;
    // The tests run from the strongest claim to the weakest, so a record gets the first label it
    // qualifies for.
    const char* recordLabel = VariantESteps::IsRecordActive(record) || VariantESteps::PassesSecondTest(record)
                                  ? "in sight"
                                  : (VariantESteps::PassesThirdTest(record) ? "seen" : "unseen");
    std::snprintf(out, capacity, "%s %s%s", state != nullptr ? state->name : "no state", recordLabel,
                  (moduleFlags & kRetreatPointChosen) != 0 ? " retreat" : "");
    return out;
}

float BehaviourModule3::GetTimeFactor() const {
    const CharacterVariantE* e = Owner(this);
    return e != nullptr ? CharacterVariantE::ComputeTimeFactor(e) : 1.0f;
}

bool BehaviourModule3::OwnerHasPlainTarget() const {
    return owner != nullptr && PlainTarget(owner) != nullptr;
}

float BehaviourModule3::MeasureViewAngle() const {
    return VariantESteps::MeasureViewAngle(owner);
}

int32_t BehaviourModule3::GetHoldPointKind() const {
    // A chosen retreat outranks whatever the record says. The hold tick checks the held point
    // against this kind, so a record that becomes active during a walk can make the current point
    // unsuitable and cause a new choice.
    if ((moduleFlags & kRetreatPointChosen) != 0) return kRetreatPointKind;
    const KnowledgeEntryBase* record =
        owner != nullptr ? Character::GetTrackedKnowledgeRecord(owner) : nullptr;
    if (VariantESteps::IsRecordActive(record) || VariantESteps::PassesSecondTest(record))
        return kWatchPointKind;
    return kHoldPointKind;
}

bool BehaviourModule3::GoToPoint(int32_t kind) {
    Character* character = owner;
    // The search writes straight into the module's pointRecord. On failure no move is started and
    // false is returned, leaving the retry to the caller.
    if (!Character::FindFreeInteractionPoint(character, kind, &pointRecord, true, nullptr, false) ||
        !InteractionRecord::IsValid(&pointRecord))
        return false;
    const KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(character);
    // The position is passed on only when a record exists; otherwise the move gets null, because a
    // zero vector would look like a real place at the world origin.
    const Vec4 toward = record != nullptr ? VariantESteps::RecordPosition(record) : Vec4{};
    VariantESteps::MoveToPoint(character, pointRecord, kMoveParamsType,
                               record != nullptr ? &toward : nullptr);
    return true;
}

// ---- the watch ----

void BehaviourModule3::WatchEnter() {
    auto* state = static_cast<WatchStateObject*>(runner.GetCurrent());
    CharacterVariantE* e = Owner(this);
    // Entering the watch ends any retreat; left set, the flag would keep GetHoldPointKind on the
    // retreat kind. Exposure has to be established again by the next Update.
    moduleFlags &= static_cast<uint8_t>(~(kRetreatPointChosen | kExposed));
    state->viewAngle = 0.0f;
    state->requiredTime = 0.0f;
    state->stateFlags = 0;
    if (e == nullptr) return;
    if (PlainTarget(e) != nullptr) {
        Task12C1Params params;
        Task12C1Params::Init(&params);
        ModuleSteps::PushTaskRecord(e, kWatchTaskType, &params, sizeof(params));
    }
    e->ResetQuery(0);
    // The restart is asked for on activation and when the watch ends by its wait or its dwell.
    // Leaving for a retreat does not ask for it, so a later watch carries on with the time already
    // counted.
    if ((moduleFlags & kRestartWatchClock) != 0) {
        watchClockStart = VariantESteps::Now(this);
        moduleFlags &= static_cast<uint8_t>(~kRestartWatchClock);
        observedTime = 0.0f;
    }
    // Negative means still waiting: the tick writes waited minus required time here, and the exit
    // puts -1 back.
    e->moduleScalar = -1.0f;
}

void BehaviourModule3::WatchExit() {
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return;
    e->moduleScalar = -1.0f;
    ModuleSteps::CancelTask(e);
}

void BehaviourModule3::WatchTick() {
    auto* state = static_cast<WatchStateObject*>(runner.GetCurrent());
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return;
    const GameTime now = VariantESteps::Now(this);
    const bool exposed = (moduleFlags & kExposed) != 0;
    // One second is the least wait; the curve below can only raise it.
    state->requiredTime = 1.0f;
    const KnowledgeEntryBase* tracked = Character::GetTrackedKnowledgeRecord(e);
    const bool active = VariantESteps::IsRecordActive(tracked);
    state->stateFlags = static_cast<uint8_t>(
        (active ? WatchStateObject::kRecordActive : 0) |
        (active || VariantESteps::PassesSecondTest(tracked) ? WatchStateObject::kRecordActiveOrSecond : 0));
    state->viewAngle = MeasureViewAngle();
    WorldEntity* target = VariantESteps::GetWatchedEntity(e);
    // Without a watched entity the distance is 0, so the cap for far targets is not applied.
    const float distance =
        target != nullptr ? Distance3(VariantESteps::WorldPosition(target), VariantESteps::WorldPosition(e))
                          : 0.0f;

    // The dwell counts while the held point serves as a watch point.
    bool kept = false;
    if (Character::UseCurrentInteractionPoint(e, kWatchPointKind, &kept, nullptr, 0) && kept) {
        state->pointDwell += GetFrameDeltaTime();
        // The comparison is strict: at 0.25 s a frame the sum is exactly 0.5 after two frames and
        // the switch comes in the third.
        if (state->pointDwell > kDwellLimitSeconds) {
            moduleFlags |= kRestartWatchClock;
            EnterHoldPointState();
            return;
        }
    }

    const EngineObject* plain = PlainTarget(e);
    const CharacterTypeRecord* type = e->typeRef.typeRecord;
    if (plain != nullptr || e->GetStanceKind() >= 2) {
        // An unexposed character uses curve 0 with an active record and curve 1 without. An
        // exposed one uses curve 2 without an active record and passes no curve with one.
        const Curve* curve = nullptr;
        if (type != nullptr)
            curve = active ? (exposed ? nullptr : type->watchCurves[0]) : type->watchCurves[exposed ? 2 : 1];
        float value = Curve::Evaluate(state->viewAngle * kAngleScale, curve);
        if (type != nullptr && distance > type->watchFarDistance)
            value = std::min(value, type->watchCurveCap);
        // The floor is applied after the cap: a curve value of 8 with a cap of 3 requires 3 s, but
        // with a cap of 0.5 it still requires 1 s.
        state->requiredTime = std::max(state->requiredTime, value);
    }

    // Exposure changes which time counts. If 12 s have passed on the watch clock and 2 s of them
    // were exposed, the wait reads 2 while exposed and 12 otherwise.
    state->waitedTime = exposed ? observedTime : static_cast<float>(TimeToSeconds(now - watchClockStart));
    e->moduleScalar = state->waitedTime - state->requiredTime;

    ActorCoordinator* coordinator = Character::GetCoordinator(e);
    // The role is requested last, so it is not taken before the wait is over. If the coordinator
    // refuses, the watch goes on and asks again on the next tick; the hold state gives the role
    // back.
    if (state->waitedTime >= state->requiredTime && coordinator != nullptr &&
        ActorCoordinator::TakeRole(coordinator, e, kLeaveWatchRole, 0)) {
        moduleFlags |= kRestartWatchClock;
        EnterHoldPointState();
        return;
    }

    if (plain != nullptr && target != nullptr && e->knowledge != nullptr) {
        e->knowledge->Lock.LockShared();
        const KnowledgeEntryBase* known =
            ActorKnowledge::FindNewestByHandle(e->knowledge, target->GetHandle());
        bool behindItsBack = false;
        if (VariantESteps::IsRecordActive(known) || VariantESteps::PassesSecondTest(known)) {
            const Vec4 a = TargetDirection(plain, e);
            const Vec4 b = TargetFacing(plain);
            Vec4 n = VariantESteps::NormaliseOrZero(VariantESteps::RecordPosition(known) -
                                                    VariantESteps::WorldPosition(e));
            // A record placed exactly at the character gives no direction. Using the target's
            // facing instead makes the second test below pass, so the outcome rests on the angle
            // between that facing and the direction to the target.
            if (Length3(n) == 0.0f) n = b;
            // With the character at the origin and the target at z = 10, n is (0, 0, 1). A target
            // facing +z gives 1 and has its back turned; one facing the character gives -1 and one
            // facing sideways gives 0, and both fail.
            behindItsBack = Dot3(n, a) > 0.0f && Dot3(b, n) > kRetreatThreshold;
        }
        e->knowledge->Lock.UnlockShared();
        if (behindItsBack) {
            InteractionRecord found;
            InteractionRecord::Init(&found);
            // This search only proves that another free retreat point exists, so it uses a local
            // record and leaves pointRecord alone. The point the character already uses does not
            // count.
            if (Character::FindFreeInteractionPoint(e, kRetreatPointKind, &found, false, nullptr, false) &&
                InteractionRecord::IsValid(&found) && !InteractionRecord::Equals(&found, &e->interaction)) {
                moduleFlags |= kRetreatPointChosen;
                EnterHoldPointState();
                return;
            }
        }
    }

    // Stamps at or below kNeverThreshold are excluded first, so their age is never taken for a
    // recent event.
    if (exposed && e->lastEventSourceStamp > kNeverThreshold &&
        now - e->lastEventSourceStamp < Seconds(kRecentSeconds))
        EnterWatchState();
}

// ---- hold point and wander ----

void BehaviourModule3::HoldPointExit() {
    Character* character = owner;
    if (character == nullptr) return;
    // Giving the role back on every way out of the state frees it for another member that is
    // waiting to leave its watch.
    DropLeaveRole(character);
    ModuleSteps::CancelTask(character);
}

void BehaviourModule3::HoldPointTick() {
    auto* state = static_cast<HoldPointStateObject*>(runner.GetCurrent());
    CharacterVariantE* e = Owner(this);
    if (e == nullptr) return;
    const GameTime inState = TimeInState(this);
    // The role is released after this time even if the walk takes longer, so one slow character
    // does not keep the others waiting.
    if (inState > Seconds(kHoldRoleSeconds)) DropLeaveRole(e);
    // The search is repeated on each tick until it succeeds; once kHoldTrySeconds have passed
    // without a point the character wanders instead.
    if (state->pointChosen == 0) {
        if (GoToHoldPoint())
            state->pointChosen = 1;
        else if (inState > Seconds(kHoldTrySeconds))
            EnterWanderState();
        return;
    }
    const KnowledgeEntryBase* tracked = Character::GetTrackedKnowledgeRecord(e);
    const uint8_t retreatAndExposed = kRetreatPointChosen | kExposed;
    // Comparing with the whole mask demands both flags; a plain non-zero test would accept either
    // one.
    if ((moduleFlags & retreatAndExposed) == retreatAndExposed && tracked != nullptr) {
        const float close =
            e->typeRef.typeRecord != nullptr ? e->typeRef.typeRecord->retreatCloseDistance : 0.0f;
        if (VariantESteps::RecordDistanceSquared(tracked, e) <= close * close) {
            CharacterVariantE::SetTimedWindow(e, kTimedWindowSeconds);
            return;
        }
    }
    bool kept = false;
    // While the record is active or passes the second test, a held point that no longer fits the
    // wanted kind is replaced. The state stays the same and the new walk is looked at on the next
    // tick.
    if ((VariantESteps::IsRecordActive(tracked) || VariantESteps::PassesSecondTest(tracked)) &&
        Character::UseCurrentInteractionPoint(e, GetHoldPointKind(), &kept, nullptr, 0) && !kept) {
        GoToHoldPoint();
        return;
    }
    // The hold lasts only as long as its walk: once the move has finished or is gone, wandering
    // begins.
    if (MoveRunning(e)) return;
    EnterWanderState();
}

void BehaviourModule3::WanderTick() {
    auto* state = static_cast<WanderStateObject*>(runner.GetCurrent());
    Character* character = owner;
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    if (task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType())) {
        if ((task->status & kTaskFinished) != 0) {
            EnterWanderState();
            return;
        }
        bool kept = false;
        // An unfinished walk is left alone unless the query succeeds and reports the point as not
        // kept; only then does the tick go on to choose another.
        if (!Character::UseCurrentInteractionPoint(character, kWanderPointKind, &kept, nullptr, 0) || kept)
            return;
    }
    // After kWanderPoints started walks the character goes back to looking for a hold point.
    if (state->wanderCount >= kWanderPoints) {
        EnterHoldPointState();
        return;
    }
    // A failed search does not use up one of the points; it is simply tried again on the next
    // tick.
    if (GoToWanderPoint()) ++state->wanderCount;
}

// ---- developer text ----

namespace {
constexpr float kDebugColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

void BehaviourModule3::WatchDebugText(DebugText* cursor) const {
    // This test must come before the cast, as the runner's current object has the watch type only
    // in the watch state.
    if (!IsIn(&kWatchState)) return;
    const auto* state = static_cast<const WatchStateObject*>(runner.GetCurrent());
    DebugText::Printf(cursor, kDebugColour, "watch: %s, view %.1f, waited %.2f of %.2f%s%s%s",
                      OwnerHasPlainTarget() ? "target" : "no target", state->viewAngle * kAngleScale,
                      state->waitedTime, state->requiredTime,
                      (moduleFlags & kExposed) != 0 ? ", exposed" : "",
                      (moduleFlags & kFarFromTarget) != 0 ? ", far" : "",
                      (state->stateFlags & WatchStateObject::kRecordActiveOrSecond) != 0 ? ", in sight" : "");
}

void BehaviourModule3::WanderDebugText(DebugText* cursor) const {
    // The same guard as for the watch text: in another state the cast below would read the wrong
    // type.
    if (!IsIn(&kWanderState)) return;
    const auto* state = static_cast<const WanderStateObject*>(runner.GetCurrent());
    DebugText::Printf(cursor, kDebugColour, "wander: %u points", state->wanderCount);
}

// Filed under its slot, so a variant-E character whose type lists slot 3 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule3>(3);
