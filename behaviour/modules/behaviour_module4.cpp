/*
 * Drives a follow-up on the secondary knowledge record through a small state machine. Activate
 * saves what End must restore and enters the follow state, which waits, hands over a task and then
 * watches it. The tour can send control back to the follow, and the points state re-enters itself
 * to look for another point. The state objects are thin: their Enter and Tick call methods of the
 * module, which keeps the target position and retreatFlag that the states share. FollowEnter
 * writes both, so they hold the values of the latest follow. Update ends the module when the
 * primary record becomes active or the follow-up is no longer called for.
 */
#include "behaviour/modules/behaviour_module4.h"

#include <algorithm>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/variants/character_variants.h"
#include "engine/bodies/second_position.h"
#include "engine/core/random.h"
#include "engine/interaction/interaction.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/messages.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/attached_state.h"
#include "world/entity_events.h"
#include "world/handle_and_transform.h"

namespace {

// 14 is the number of characters in the name without the terminator, so the two must change
// together.
constexpr uint64_t kMoveParamsType = HashName64("follow up move", 14);

GameTime Seconds(int64_t s) {
    return SecondsToWorldTime(s);
}

EntityHandle SubjectOf(const KnowledgeEntryBase* record) {
    EntityHandle subject;
    record->GetSubjectHandle(&subject);
    return subject;
}

// A missing record counts as no call, so CanActivate and Update can pass the secondary record on
// without testing it.
bool FollowUpCalled(const KnowledgeEntryBase* record) {
    return record != nullptr && record->PassesFollowUpTest(0);
}

// A missing record is not recent. The level and the 300 s window are shared by the follow's event
// and the tour's way back to the follow.
bool IsRecent(const KnowledgeEntryBase* record) {
    return record != nullptr &&
           record->WithinTime(BehaviourModule4::kRecencyLevel, Seconds(BehaviourModule4::kRecencySeconds));
}

bool HoldsFollowRole(const Character* character) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    return coordinator != nullptr &&
           ActorCoordinator::HasRole(coordinator, character, BehaviourModule4::kFollowRole);
}

// Does nothing unless the role is held, so End and OnMessage can call it without knowing. The test
// also proves that the coordinator used below is not null.
void DropFollowRole(Character* character) {
    if (!HoldsFollowRole(character)) return;
    ActorCoordinator::DropRole(Character::GetCoordinator(character), character,
                               BehaviourModule4::kFollowRole);
}

// Having no task at all counts as over, the same as a task that has stopped running.
bool TaskOver(const Character* character) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    return task == nullptr || !ModuleSteps::IsRunning(task);
}

// Holds the data of one follow: its flags, the time its task may start and the time the wait after
// the task began. The module's methods reach these through FollowStateOf. goOn keeps the last
// tick's answer for IsIdle and starts true, so the state does not look finished before its first
// tick.
class FollowStateObject : public ModuleSteps::ModuleState<BehaviourModule4> {
public:
    void Enter(const void* /*argument*/) override { TheModule()->FollowEnter(); }
    bool Tick() override {
        goOn = TheModule()->FollowTick();
        return goOn;
    }
    void Exit() override {
        if (Owner() != nullptr) ModuleSteps::CancelTask(Owner());
    }
    bool IsIdle() const override { return goOn; }

    static constexpr uint8_t kEventPosted = 0x01;
    static constexpr uint8_t kTaskHanded = 0x02;
    static constexpr uint8_t kMarkedSubject = 0x04;
    uint8_t stateFlags = 0;
    GameTime startTime = 0;
    GameTime waitStart = kNeverTime;
    bool goOn = true;
};

class TaskStateObject : public ModuleSteps::ModuleState<BehaviourModule4> {
public:
    void Enter(const void* /*argument*/) override { TheModule()->TaskEnter(); }
    bool Tick() override {
        goOn = TheModule()->TaskTick();
        return goOn;
    }
    void Exit() override {
        if (Owner() != nullptr) ModuleSteps::CancelTask(Owner());
    }
    bool IsIdle() const override { return goOn; }
    bool goOn = true;
};

class PointStateObject : public ModuleSteps::ModuleState<BehaviourModule4> {
public:
    void Enter(const void* /*argument*/) override { TheModule()->PointEnter(); }
    bool Tick() override { return TheModule()->PointTick(); }
    void Exit() override { TheModule()->PointExit(); }
    // Unlike the other two states, this one does not report its tick result here, so a false from
    // PointTick does not show through IsIdle.
    bool IsIdle() const override { return true; }
};

// The cast is unchecked, so call this only while the follow state is the current one; in another
// state the fields read would belong to a different type.
FollowStateObject* FollowStateOf(BehaviourModule4* module) {
    return static_cast<FollowStateObject*>(module->runner.GetCurrent());
}

}  // namespace

const StateDescriptor BehaviourModule4::kFollowState = MakeStateDescriptor<FollowStateObject>("follow");
const StateDescriptor BehaviourModule4::kTaskState = MakeStateDescriptor<TaskStateObject>("tour");
const StateDescriptor BehaviourModule4::kPointState = MakeStateDescriptor<PointStateObject>("points");

size_t BehaviourModule4::GetLargestStateSize() const {
    // A state added to this module must join this list, or the reported size may be too small for
    // it.
    return std::max({sizeof(FollowStateObject), sizeof(TaskStateObject), sizeof(PointStateObject)});
}

bool BehaviourModule4::IsIn(const StateDescriptor* state) const {
    return ModuleSteps::IsInState(runner, state);
}

void BehaviourModule4::EnterFollowState() {
    StateRunner::SwitchTo(&runner, &kFollowState);
}
void BehaviourModule4::EnterTaskState() {
    StateRunner::SwitchTo(&runner, &kTaskState);
}
void BehaviourModule4::EnterPointState() {
    StateRunner::SwitchTo(&runner, &kPointState);
}

// ---- activation, continuation, end ----

bool BehaviourModule4::CanActivate(Character* character, uint64_t* /*outValue*/) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    // An active primary record takes precedence over the follow-up; Update repeats this test, so
    // the module also yields when that record becomes active later.
    if (e == nullptr || VariantESteps::IsRecordActive(Character::GetPrimaryKnowledgeRecord(e))) return false;
    return FollowUpCalled(Character::GetSecondaryKnowledgeRecord(e));
}

void BehaviourModule4::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    const GameTime now = VariantESteps::Now(this);
    Character::RequestFaceDefault(e, SecondsToClockTicks(kFacingSeconds));
    // Must be read before the mode code is set below, because End puts this value back.
    savedMode = e->activityMode;
    if (e->selectedEntry != kSelectedEntryKeepingMode) Character::SetModeCode(e, kModeCode, -1);
    if (e->behaviourState != nullptr) e->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    // FollowEnter turns kReturnedFromTask into retreatFlag 1, so a flag left from an earlier run
    // would make a first follow look like a return from the tour.
    moduleFlags &= static_cast<uint8_t>(~(kStopRequested | kReturnedFromTask));
    e->GetProbeTransform(&probeTransform);
    Entity::GetSecondPosition(e, &secondPosition);
    // GetTimeFactor measures its blend from this stamp, so going back to the follow state later
    // does not restart the blend.
    activatedAt = now;
    e->moduleFrameFlags |= Character::kFollowUpUnderWay;
    e->followUpStartStamp = now;
    EnterFollowState();
}

bool BehaviourModule4::Update(Character* character) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr || (moduleFlags & kStopRequested) != 0) return false;
    if (VariantESteps::IsRecordActive(Character::GetPrimaryKnowledgeRecord(e))) return false;
    // Both must hold: the record still calls for the follow-up, and the current state has not
    // given up.
    return FollowUpCalled(Character::GetSecondaryKnowledgeRecord(e)) && IsIdle(this);
}

void BehaviourModule4::End(Character* character) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    // Released here so that the role does not outlast this member's follow-up.
    DropFollowRole(e);
    // Uses the same test as Activate, so a character whose mode was left alone there is not given
    // a mode here.
    if (e->selectedEntry != kSelectedEntryKeepingMode) Character::SetModeCode(e, savedMode, -1);
    if (e->knowledge != nullptr) e->knowledge->Mark(Character::GetSecondaryKnowledgeRecord(e), 0);
    Character::ResetNavAgentMode(e);
    e->moduleFrameFlags &= static_cast<uint8_t>(~Character::kFollowUpUnderWay);
    e->followUpEndStamp = VariantESteps::Now(this);
}

uint64_t BehaviourModule4::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                           const char* /*second*/) {
    RequestStop();
    return 0;
}

void BehaviourModule4::OnMessage(Character* character, NamedMessage* message) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    // Any other message is passed to the task controller, if there is one; the refollow message is
    // handled here and goes no further.
    if (message->id != kRefollowMessage) {
        if (e->taskController != nullptr) TaskControllerBase::DeliverMessage(e->taskController, message);
        return;
    }
    uint64_t key = 0;
    EventArg::GetInt(message->Arg(0), &key, 0);
    if (e->knowledge == nullptr) return;
    // The lookup and the read of the entry's subject share one lock. The answer is kept in a
    // local, so the role and the state change are handled after the lock is released.
    e->knowledge->Lock.LockShared();
    KnowledgeEntryBase* entry = e->knowledge->FindByKey(key);
    const bool engage = entry != nullptr && VariantESteps::IsEngageSubject(SubjectOf(entry));
    e->knowledge->Lock.UnlockShared();
    // An unknown key leaves the role, the flags and the current state as they were.
    if (entry == nullptr) return;
    // FollowEnter takes the role again if the secondary record's subject is of the engage class.
    if (engage) DropFollowRole(e);
    e->knowledge->Mark(entry, 0);
    // A refollow starts afresh: with the flag cleared, FollowEnter sets retreatFlag to 0, unlike a
    // return from the tour.
    moduleFlags &= static_cast<uint8_t>(~kReturnedFromTask);
    EnterFollowState();
}

// Moves in a straight line from the entry's start value to 1 over its blend span. With a start of
// 0.4 and a span of 10 s, 5 s after activation gives t = 0.5 and 0.4 + 0.6 x 0.5 = 0.7. Without an
// owner the end value is returned.
float BehaviourModule4::GetTimeFactor() const {
    CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return kTimeFactorEnd;
    const VariantRequiredEntry* entry = CharacterVariantE::GetRequiredEntry(e);
    const float b = entry->followUpBlendStart;
    const float a = kTimeFactorEnd;
    const float span = entry->followUpBlendSeconds;
    // Without a blend span the blend is over at once.
    const float t =
        span > 0.0f ? static_cast<float>(TimeToSeconds(VariantESteps::Now(this) - activatedAt)) / span : 1.0f;
    const float value = t <= 0.0f ? b : (t >= 1.0f ? a : b + (a - b) * t);
    // The start value may lie above 1, so the bounds are put in order first; std::clamp requires
    // the lower one to come first.
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

// ---- the follow ----

void BehaviourModule4::FollowEnter() {
    FollowStateObject* state = FollowStateOf(this);
    CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return;
    const KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(e);
    if (record == nullptr) return;
    // Taken once for this follow. The task target, the delay and the facing at the points use this
    // stored position, not the subject's later ones.
    targetPosition = VariantESteps::RecordPosition(record);
    retreatFlag = (moduleFlags & kReturnedFromTask) != 0 ? 1 : 0;
    const EntityHandle subject = SubjectOf(record);
    const bool engage = VariantESteps::IsEngageSubject(subject);
    ActorCoordinator* coordinator = Character::GetCoordinator(e);
    // Comes before the type test below, so a character of that type still takes the role but skips
    // the event and the delay.
    if (engage && coordinator != nullptr) ActorCoordinator::TakeRole(coordinator, e, kFollowRole, 0);
    if (e->typeRef.typeRecord != nullptr && e->typeRef.typeRecord->typeCode == kTypeCodeTakingRoleOnly)
        return;

    state->stateFlags = 0;
    const VariantRequiredEntry* entry = CharacterVariantE::GetRequiredEntry(e);
    if (entry->followUpMode == 1 && IsRecent(record)) {
        PostEntityEvent(kFollowEvent, e->GetHandle(), EmptyTypedValue());
        // FollowTick reads this flag: once the event is posted, the wait after the task has no
        // time limit.
        state->stateFlags |= FollowStateObject::kEventPosted;
    }
    state->waitStart = kNeverTime;
    if (IsKindOf(subject, kMarkedSubjectKind)) state->stateFlags |= FollowStateObject::kMarkedSubject;
    const GameTime now = VariantESteps::Now(this);
    state->startTime = now;
    // An eligible member gets its task now, without the delay. The flag set by StartTaskFC99 keeps
    // FollowTick from handing it over again.
    if (coordinator != nullptr && ActorCoordinator::IsEligible(coordinator, e, kEligibleKind)) {
        StartTaskFC99();
        return;
    }
    const float d = Distance3(VariantESteps::WorldPosition(e), targetPosition);
    // The distance part is 0 up to 5 units and reaches its limit of 10 s at 25. At 15 units it is
    // (15 - 5) / 20 x 10 = 5 s; an engage subject adds 4 s and the random part up to 3 s, so the
    // start comes 9 to 12 s after entry.
    const float g = std::clamp((d - kDelayNear) / kDelaySpan * kDelayLimit, 0.0f, kDelayLimit);
    const float delay = g + (engage ? kDelayEngage : 0.0f) + RandomFloat01() * kDelayRandom;
    state->startTime += SecondsToClockTicks(delay);
}

void BehaviourModule4::StartTaskFC99() {
    FollowStateObject* state = FollowStateOf(this);
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return;
    TaskFC99Params params;
    TaskFC99Params::Init(&params);
    // The task is aimed at the stored position after the class offset, and targetPosition itself
    // stays unchanged for the later states.
    Character::ApplyClassOffset(character, &params.target, targetPosition);
    params.options = 1;
    params.requestValue = static_cast<uint64_t>(character->activityMode);
    ModuleSteps::PushTask(character, TaskFC99Params::kTypeId, params);
    // Marks the handover, so the follow pushes this task once for each entry into the state.
    state->stateFlags |= FollowStateObject::kTaskHanded;
}

// Goes through three phases: wait for startTime, hand over the task, then watch it. Once the task
// is over, the state stays until the give-up test fails.
bool BehaviourModule4::FollowTick() {
    FollowStateObject* state = FollowStateOf(this);
    CharacterVariantE* character = VariantESteps::Owner(this);
    if (character == nullptr) return false;
    const GameTime now = VariantESteps::Now(this);
    if (now < state->startTime) return true;
    if ((state->stateFlags & FollowStateObject::kTaskHanded) == 0) {
        StartTaskFC99();
        return true;
    }
    // Looked up by type, so a different current task does not count as the follow, and a missing
    // one counts as finished.
    const TaskNode* follow = ModuleSteps::CurrentTaskOfType(character, TaskFC99Params::kTypeId);
    if (follow != nullptr && ModuleSteps::IsRunning(follow)) return true;
    // Set on the first tick after the task is over and then left alone; kNeverTime means that the
    // wait has not begun.
    if (state->waitStart == kNeverTime) state->waitStart = now;
    if ((state->stateFlags & FollowStateObject::kEventPosted) != 0) return true;
    KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(character);
    const float threshold = CharacterVariantE::GetRequiredEntry(character)->followUpValueThreshold;
    // A low value ends the follow after more than 600 s of waiting. The wait is not reset while
    // the value is high: if it drops below the threshold 700 s in, this tick returns false at
    // once. A missing record keeps the state going.
    if (record != nullptr && record->GetValueA(0.0f) < threshold)
        return now - state->waitStart <= Seconds(kGiveUpSeconds);
    return true;
}

// ---- the tour and the points ----

void BehaviourModule4::TaskEnter() {
    CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return;
    const KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(e);
    Vec4 probe;
    // Without a record the tour is centred on the character's own probe position.
    const Vec4 centre =
        record != nullptr ? VariantESteps::RecordPosition(record) : *e->GetProbePosition(&probe);
    VariantESteps::PushTour(e, CharacterVariantE::GetRequiredEntry(e)->followUpTour, centre, retreatFlag);
}

bool BehaviourModule4::TaskTick() {
    CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return false;
    const VariantRequiredEntry* entry = CharacterVariantE::GetRequiredEntry(e);
    constexpr uint8_t kActingAndFree = CharacterVariantE::kActingAtPoint | CharacterVariantE::kFreeToWander;
    // Both bits must be set; comparing with the whole mask rejects a character that has just one
    // of them.
    if (entry->followUpMode == 1 && entry->followUpBlocker == nullptr &&
        (e->activityFlags & kActingAndFree) == kActingAndFree &&
        IsRecent(Character::GetSecondaryKnowledgeRecord(e))) {
        // Must be set before the switch, because FollowEnter reads it to set retreatFlag to 1.
        moduleFlags |= kReturnedFromTask;
        EnterFollowState();
        return true;
    }
    return !TaskOver(e);
}

void BehaviourModule4::PointEnter() {
    // Each entry starts a new search window, which PointTick measures from here.
    pointStateEnteredAt = VariantESteps::Now(this);
}

// Keeps the state going as long as there is an owner. With no task it looks for a point; with a
// finished one it enters the state anew.
bool BehaviourModule4::PointTick() {
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return false;
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    if (task == nullptr) {
        if (VariantESteps::Now(this) - pointStateEnteredAt <= Seconds(kPointSearchSeconds)) {
            // The result is not needed: if no point was found there is still no task, and the next
            // tick searches again until 300 s have passed since entry.
            GoToKind67Point();
            return true;
        }
        EnterPointState();
        return true;
    }
    if (!ModuleSteps::IsRunning(task)) EnterPointState();
    return true;
}

void BehaviourModule4::PointExit() {
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return;
    // A freshly initialised record replaces the point that GoToKind67Point stored, so the
    // character does not keep it after leaving the state.
    InteractionRecord none;
    InteractionRecord::Init(&none);
    Character::SetInteractionRecord(character, none, false);
    ModuleSteps::CancelTask(character);
}

bool BehaviourModule4::GoToKind67Point() {
    Character* character = VariantESteps::Owner(this);
    if (character == nullptr) return false;
    InteractionRecord point;
    InteractionRecord::Init(&point);
    // A point must be both found and valid; otherwise nothing is pushed and the character's stored
    // record stays as it was.
    if (!Character::FindFreeInteractionPoint(character, kPointKind, &point, false, nullptr, false) ||
        !InteractionRecord::IsValid(&point))
        return false;
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params, kMoveParamsType);
    Transform destination;
    InteractionRecord::GetTransform(&point, &destination);
    params.destination = LocationRef::At(destination.position);
    params.controllerRequest.hasParams = 0;
    params.controllerRequest.type = kPointLookController;
    // The facing point is an offset relative to the character, so the character faces the followed
    // position while it goes to the point.
    params.facingPoint = VariantESteps::LocalOffsetTo(character, targetPosition);
    params.hasFacingPoint = 1;
    params.settings.intSettingA = retreatFlag;
    params.limitA = kFacingSeconds;
    params.limitB = kFacingSeconds;
    ModuleSteps::PushTask(character, MoveToTaskParams::kTypeId, params);
    // Stored only after a valid point was found; PointExit clears it again.
    Character::SetInteractionRecord(character, point, false);
    return true;
}

// Filed under its slot, so a variant-E character whose type lists slot 4 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule4>(4);
