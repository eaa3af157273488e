/*
 * Takes a character through using an interactive entity as a chain of states. OnStart turns down a
 * use that cannot begin and picks the first state from the target's user entry and from where the
 * character stands; Update makes its own checks before it hands the tick to the base class. The
 * usual path is move, approach, for a two-user object the wait for a partner, then use and end,
 * with StartUse as the gate into the use state. The states add no fields of their own: they share
 * the node's parameters, done flag and time stamps, and look up owner and target afresh.
 */
#include "tasks/use_interactive_entity_task.h"

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/behaviour_state_record.h"
#include "character/core/interactive_entity.h"
#include "components/character_component8.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/move_settings.h"
#include "engine/world/world.h"
#include "targeting/look/target_request.h"
#include "tasks/character_reads.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/movement_task.h"

namespace {

TaskTypeDescriptor g_descriptor{};
// Runs during static initialisation. The descriptor is defined above it in the same file, so it is
// initialised before its address is registered.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_descriptor, "UseInteractiveEntityTask", UseInteractiveEntityTask::kTypeId,
                               &UseInteractiveEntityTask::Create, sizeof(UseInteractiveEntityTask),
                               sizeof(UseInteractiveEntityTaskParams), StateTask::kTypeId);
    return true;
}();

constexpr float kDefaultSlotDuration = -1.0f;
constexpr float kStopBlend = 0.2f;
constexpr float kTargetPointValues[3] = {0.0f, 0.0f, 0.0f};
// Bit 1 of the behaviour state flags: cleared when a use starts; bit 4 of the status flags:
// set once a use ended.
constexpr uint8_t kStatusUseEnded = 0x10;
// Bit 3 of the object's flag byte: it offers no further action.
constexpr uint8_t kNoMoreActions = 0x08;

using Task = UseInteractiveEntityTask;

// The cast is unchecked. It holds because the state descriptors are local to this file and are
// handed to a runner only by this task's Enter methods.
Task* NodeOf(const TaskState* state) {
    return static_cast<Task*>(state->Node());
}

Character* OwnerOf(const TaskNode* node) {
    return CastToCharacter(TaskNode::ResolveOwner(node));
}

// Only ORs the bit in, so hints already set survive. Nothing here takes it out again; Update and
// LeaveState set theirs on each tick while their condition holds.
void SetHint(Character* character, uint8_t bit) {
    uint8_t* hints = LocomotionHintsOf(character);
    *hints = static_cast<uint8_t>(*hints | bit);
}

// Does nothing, and tells the caller nothing, when the character may not use the slot or has no
// slots. OnEnd resets the same slot 2, so a change of slot has to be made in both places.
void ActivateSlot2(Character* character, const ControllerRequest& request) {
    if (!CanCharacterUseControllerSlot(character, 2, request) || ControllerSlotsOf(character) == nullptr)
        return;
    ControllerSlots::ActivateInBothBanks(ControllerSlotsOf(character), 2, request, kDefaultSlotDuration);
}

// Compares identity, and a null target never matches, so a character without a current target is
// not taken to be at a target that is gone.
bool IsCurrentTarget(const Character* character, const InteractiveEntity* target) {
    return target != nullptr && CurrentTargetOf(character) == static_cast<const void*>(target);
}

// Reads the entity's target object, which is separate from the current target tested above.
// MoveState sets it on entry; ApproachState and BeginState only check it, so a start that skips
// MoveState needs it set already.
bool IsMoveTarget(const Character* character, const InteractiveEntity* target) {
    return target != nullptr && Entity::GetTargetObject(EntityOf(character)) == target;
}

// Ends the task, with its reason, once the target is gone or no longer takes the character.
bool StillAdmitted(Task* node, Character* character, InteractiveEntity* target) {
    if (target == nullptr || character == nullptr) {
        TaskNode::Finish(node, kUseTargetLost);
        return false;
    }
    if (!EngineObject::Admits(target, EntityOf(character))) {
        TaskNode::Finish(node, kUseNotAdmitted);
        return false;
    }
    return true;
}

// A use that needs a partner who is missing ends as done, with the character stopped.
bool EndedForMissingPartner(Task* node, Character* character, InteractiveEntity* target) {
    // PartnerMissing is false for an object that is not two-user, so a single use passes straight
    // through. When this returns true the task has already been completed and the caller must
    // leave its tick.
    if (!Task::PartnerMissing(node, character, target)) return false;
    Locomotion::Stop(EntityOf(character), kStopBlend);
    TaskNode::Complete(node);
    return true;
}

// Sends the character to the target and hands over to ApproachState when the move state reads 3 or
// 0. It is also the way back in after a stalled approach or a hold in LeaveState, since each entry
// gives the move order again.
class MoveState : public TaskState {
public:
    void OnEntry(const void*) override {
        ShowName();
        Task* node = NodeOf(this);
        Character* character = OwnerOf(node);
        InteractiveEntity* target = Task::GetTarget(node);
        if (character == nullptr || target == nullptr) return;
        MoveSettings settings;
        settings.intSettingA = node->params.value;
        settings.groupStateHash = node->params.moveSettingA;
        settings.floatSetting = node->params.moveValue;
        // ApproachState compares this target object with the task's target on each tick. Without
        // this call it could end the task with kUseWrongMoveTarget.
        Entity::SetTargetObject(EntityOf(character), target);
        Locomotion::MoveToObject(EntityOf(character), target, settings);
    }
    bool Tick() override {
        Task* node = NodeOf(this);
        if (Task::GetTarget(node) == nullptr) {
            TaskNode::Finish(node, kUseTargetGone);
            return false;
        }
        // Once done is set this state makes no further transition, though a lost target is still
        // noticed by the check above.
        if (node->done != 0) return true;
        Character* character = OwnerOf(node);
        // A missing character reads as move state 0, which counts as a reason to go on to the
        // approach.
        const int32_t moveState = character != nullptr ? Locomotion::GetMoveState(EntityOf(character)) : 0;
        if (moveState == 3 || moveState == 0) node->EnterApproachState();
        return true;
    }
};

// Watches the character until it has arrived, while checking that the target still accepts it and
// is still its move target. Both checks come before the done test, so they can end the task even
// after it was told it is done.
class ApproachState : public TaskState {
public:
    void OnEntry(const void*) override {
        ShowName();
        // Starts the refusal clock at state entry, so a target that never accepts still gets the
        // full limit. A stamp left from an earlier approach could end the task on the first tick.
        NodeOf(this)->acceptStamp = startTime;
    }
    bool Tick() override {
        Task* node = NodeOf(this);
        Character* character = OwnerOf(node);
        InteractiveEntity* target = Task::GetTarget(node);
        if (target == nullptr || character == nullptr) return true;
        const GameTime now = TaskNode::Now(node);
        // Each acceptance restarts the clock, so only an unbroken refusal counts. In units of 1 <<
        // 32, with the last acceptance at 100, a refusal at 700 is still borne (600 is not above
        // the limit) and one at 701 ends the task.
        if (InteractiveEntity::AcceptsUser(target, character)) {
            node->acceptStamp = now;
        } else if (now - node->acceptStamp > Task::kRefusalLimit) {
            TaskNode::Finish(node, kUseRefusedTooLong);
            return false;
        }
        if (!IsMoveTarget(character, target)) {
            TaskNode::Finish(node, kUseWrongMoveTarget);
            return false;
        }
        if (node->done != 0) return true;
        Task::ApplyTargetController(node, character, target);
        if (EndedForMissingPartner(node, character, target)) return false;
        CharacterComponent8* component = Task::GetUseComponent(character);
        // Arrival needs both the current target and the component to agree. A character that has
        // arrived but is not ready yet stays here and tries again next tick, without reaching the
        // restart logic below.
        if (IsCurrentTarget(character, target) && component != nullptr &&
            CharacterComponent8::HasArrived(component, target)) {
            if (InteractiveEntity::IsTwoUser(target)) {
                node->EnterPartnerState();
            } else if (Task::IsAtUseSpot(node)) {
                Task::StartUse(node);
            }
            return true;
        }
        if (Locomotion::GetMoveState(EntityOf(character)) != 4) return true;
        // With waitForCondition set the character holds in LeaveState; otherwise the move is
        // ordered again, but only once this state is older than kApproachRestartAge. That age
        // keeps a fresh approach from bouncing straight back to MoveState.
        if (node->params.waitForCondition != 0) {
            node->EnterLeaveState();
        } else if (now - startTime > Task::kApproachRestartAge) {
            node->EnterMoveState();
        }
        return true;
    }
};

// Serves user entries of mode 2, which OnStart sends here without a move order. Entry starts the
// component's loop and the object's side of the use; the tick then waits until the entity is no
// longer busy and stands ready at the use spot.
class BeginState : public TaskState {
public:
    void OnEntry(const void*) override {
        ShowName();
        Task* node = NodeOf(this);
        Character* character = OwnerOf(node);
        InteractiveEntity* target = Task::GetTarget(node);
        if (character == nullptr || target == nullptr || !IsMoveTarget(character, target)) {
            TaskNode::Finish(node, kUseWrongMoveTarget);
            return;
        }
        uint64_t a = 0;
        uint64_t b = 0;
        // The pair has to be fetched before the loop that is started with it. BeginUse runs even
        // when the character has no use component.
        InteractiveEntity::GetEntryPair(target, &a, EntityOf(character), &b);
        if (CharacterComponent8* component = Task::GetUseComponent(character))
            CharacterComponent8::StartLoopWithPair(component, a, b);
        InteractiveEntity::BeginUse(target, EntityOf(character));
    }
    bool Tick() override {
        Task* node = NodeOf(this);
        if (Task::GetTarget(node) == nullptr) {
            TaskNode::Finish(node, kUseTargetGone);
            return false;
        }
        if (node->done != 0) return true;
        Character* character = OwnerOf(node);
        if (character != nullptr && !Entity::IsBusy(EntityOf(character), 0) && Task::IsAtUseSpot(node))
            Task::StartUse(node);
        return true;
    }
};

// Holds a two-user use until the object reports ready, with no time limit of its own. It does not
// test IsAtUseSpot first as the other callers of StartUse do, so StartUse may still end the task
// here with kUseNotReady.
class PartnerState : public TaskState {
public:
    bool Tick() override {
        Task* node = NodeOf(this);
        if (node->done != 0) return true;
        Character* character = OwnerOf(node);
        InteractiveEntity* target = Task::GetTarget(node);
        if (!StillAdmitted(node, character, target)) return false;
        if (EndedForMissingPartner(node, character, target)) return false;
        if (InteractiveEntity::IsReadyForUse(target)) Task::StartUse(node);
        return true;
    }
};

// Holds the character in place for a while and then retries the move. Two clocks run: startTime
// covers the present hold, while leaveTime keeps the moment of the first one. Entered at 10 and
// again at 50, the hold is measured from 50 but the hold hint from 10.
class LeaveState : public TaskState {
public:
    void OnEntry(const void*) override {
        ShowName();
        Task* node = NodeOf(this);
        if (Character* character = OwnerOf(node)) Locomotion::Stop(EntityOf(character), kStopBlend);
        if (node->leaveStarted == 0) {
            node->leaveStarted = 1;
            node->leaveTime = TaskNode::Now(node);
        }
    }
    bool Tick() override {
        Task* node = NodeOf(this);
        if (node->done != 0) return true;
        Character* character = OwnerOf(node);
        InteractiveEntity* target = Task::GetTarget(node);
        if (!StillAdmitted(node, character, target)) return false;
        const GameTime now = TaskNode::Now(node);
        if (now - node->leaveTime > SecondsToCheckedSpan(BlockedTimeout)) SetHint(character, kHintHold);
        if (now - startTime > SecondsToCheckedSpan(BlockedHoldTime)) {
            node->EnterMoveState();
            // The same timeout means either a retry or an end: with finishOnTimeout set the task
            // finishes with kUseLeaveTimeout instead of walking again.
            if (node->params.finishOnTimeout != 0) {
                TaskNode::Finish(node, kUseLeaveTimeout);
                return false;
            }
        }
        return true;
    }
};

// Keeps the use going by starting one action after another until the time is up or the object
// offers no more. The object's own end flag is tested before done, so it ends the task in either
// case.
class UseState : public TaskState {
public:
    bool Tick() override {
        Task* node = NodeOf(this);
        Character* character = OwnerOf(node);
        InteractiveEntity* target = Task::GetTarget(node);
        if (target == nullptr || character == nullptr) {
            TaskNode::Finish(node, kUseTargetGone);
            return false;
        }
        if ((target->use.stateFlags & InteractiveUseData::kStateEnds) != 0) {
            TaskNode::Finish(node, kUseObjectEnded);
            return false;
        }
        if (node->done != 0) {
            Locomotion::Stop(EntityOf(character), kStopBlend);
            return true;
        }
        Task::ApplyTargetController(node, character, target);
        if (EndedForMissingPartner(node, character, target)) return false;
        CharacterComponent8* component = Task::GetUseComponent(character);
        const bool actionDone = component != nullptr && CharacterComponent8::IsActionDone(component);
        const GameTime inState = TaskNode::Now(node) - startTime;
        // A duration below 1 means no limit, and the holds flag overrides an expired one. With a
        // duration of 5 seconds, time is left at exactly 5 seconds in the state and gone just
        // after.
        const bool timeLeft = node->useDuration < 1 || node->useDuration >= inState ||
                              (target->use.stateFlags & InteractiveUseData::kStateHolds) != 0;
        if (timeLeft && !actionDone) return true;
        // Reached with time left only when the action is done, which already proves the component
        // is not null. Once time is up this is skipped, so the state is left even in the middle of
        // an action.
        if (timeLeft && (target->use.flagByte & kNoMoreActions) == 0) {
            CharacterComponent8::StartUseAction(component, false);
            return true;
        }
        node->EnterEndState();
        return true;
    }
};

// Lets the component finish what it is busy with before the task completes; a missing component
// counts as finished. The status bit is set only on this path, so a use cut short by a missing
// partner does not leave it behind.
class EndState : public TaskState {
public:
    bool Tick() override {
        Task* node = NodeOf(this);
        Character* character = OwnerOf(node);
        CharacterComponent8* component = Task::GetUseComponent(character);
        if (component != nullptr && CharacterComponent8::IsBusy(component)) return true;
        TaskNode::Complete(node);
        if (character != nullptr) StatusFlagsOf(character)[0] |= kStatusUseEnded;
        return false;
    }
};

// The runner is given the addresses of these descriptors, so they need static lifetime.
const StateDescriptor kMove = MakeStateDescriptor<MoveState>("UseInteractiveEntityTask::MoveState");
const StateDescriptor kApproach =
    MakeStateDescriptor<ApproachState>("UseInteractiveEntityTask::ApproachState");
const StateDescriptor kBegin = MakeStateDescriptor<BeginState>("UseInteractiveEntityTask::BeginState");
const StateDescriptor kPartner = MakeStateDescriptor<PartnerState>("UseInteractiveEntityTask::PartnerState");
const StateDescriptor kLeave = MakeStateDescriptor<LeaveState>("UseInteractiveEntityTask::LeaveState");
const StateDescriptor kUse = MakeStateDescriptor<UseState>("UseInteractiveEntityTask::UseState");
const StateDescriptor kEnd = MakeStateDescriptor<EndState>("UseInteractiveEntityTask::EndState");

}  // namespace

UseInteractiveEntityTask::UseInteractiveEntityTask(const UseInteractiveEntityTaskParams* record)
    : StateTask(kTypeId) {
    // Defaults go in first, so a task built without a record still has initialised parameters; a
    // record then replaces them as a whole.
    UseInteractiveEntityTaskParams::Init(&params);
    if (record != nullptr) params = *record;
}

UseInteractiveEntityTask::~UseInteractiveEntityTask() = default;

TaskNode* UseInteractiveEntityTask::Create(const void* params, void* memory) {
    return CreateTaskNode<UseInteractiveEntityTask, UseInteractiveEntityTaskParams>(params, memory);
}

const TaskTypeDescriptor* UseInteractiveEntityTask::StaticType() {
    return TaskTypeRegistry::Built(&g_descriptor);
}

// Resolves the id on each call, so a target found on one tick may be null on the next and callers
// test it each time. The kind check has to come before FromObject, which takes the object to be an
// interactive entity.
InteractiveEntity* UseInteractiveEntityTask::GetTarget(const UseInteractiveEntityTask* node) {
    EngineObject* object = ObjectId::Resolve(node->params.target);
    if (object == nullptr || object->kind != EngineObject::kPairKind) return nullptr;
    return InteractiveEntity::FromObject(object);
}

CharacterComponent8* UseInteractiveEntityTask::GetUseComponent(const Character* character) {
    if (character == nullptr) return nullptr;
    // The cast gives null both for an absent component and for one of another type in slot 8.
    return dynamic_cast<CharacterComponent8*>(OwnerComponentOf(character, 8));
}

bool UseInteractiveEntityTask::IsAtUseSpot(const UseInteractiveEntityTask* node) {
    const Character* character = OwnerOf(node);
    const InteractiveEntity* target = GetTarget(node);
    const CharacterComponent8* component = GetUseComponent(character);
    return character != nullptr && IsCurrentTarget(character, target) && component != nullptr &&
           CharacterComponent8::IsReadyToUse(component);
}

// Called on each approach and use tick, so the target point, which is requested for a limited
// time, is renewed while the character stays with the object. Does nothing unless useController is
// set.
void UseInteractiveEntityTask::ApplyTargetController(UseInteractiveEntityTask* node, Character* character,
                                                     const InteractiveEntity* target) {
    if (node->params.useController == 0 || character == nullptr || target == nullptr) return;
    Vec4 point;
    const float handling = ItemTargetPointOf(character, target, &point);
    ControllerRequest face;
    face.type = kUseFaceController;
    ActivateSlot2(character, face);
    // The facing controller is already active at this point; only the target point depends on a
    // positive result. Written as a negation, the test also turns away a NaN.
    if (!(handling > 0.0f)) return;
    const GameTime duration = kTargetPointDuration;
    TargetLimits limits{kTargetPointValues[0], kTargetPointValues[1], kTargetPointValues[2]};
    TargetRequest::SetPoint(TargetRequestOf(character), character, point, &duration, kTargetPointPriority,
                            &limits, 0);
}

// Tries to begin the use and ends the task itself when it can't. Callers get no return value, so
// they must not assume that the use state was entered.
void UseInteractiveEntityTask::StartUse(UseInteractiveEntityTask* node) {
    InteractiveEntity* target = GetTarget(node);
    if (target == nullptr) {
        TaskNode::Finish(node, kUseTargetGone);
        return;
    }
    Character* character = OwnerOf(node);
    if (BehaviourStateRecord* record = BehaviourStateOf(character))  // null for a null character
        record->flags &= ~0x2u;
    // Has to be set before EnterUseState, because UseState measures its time against it.
    node->useDuration = SecondsToCheckedSpan(target->use.useTime);
    CharacterComponent8* component = GetUseComponent(character);
    if (component == nullptr || !CharacterComponent8::IsReadyToUse(component)) {
        TaskNode::Finish(node, kUseNotReady);
        return;
    }
    // An action that does not start completes the task without a failure result, unlike a
    // component that is not ready.
    if (!CharacterComponent8::StartUseAction(component, true)) {
        TaskNode::Complete(node);
        return;
    }
    TaskNode::SetStatusText(node, "using");
    node->EnterUseState();
}

// The partner named in the parameters comes first, and the object's user ids are the fallback. A
// partner that is not a character, or whose actions are blocked, counts as missing. The character
// must not be null for a two-user target, since its id is read in the fallback.
bool UseInteractiveEntityTask::PartnerMissing(const UseInteractiveEntityTask* node,
                                              const Character* character, const InteractiveEntity* target) {
    if (target == nullptr || !InteractiveEntity::IsTwoUser(target)) return false;
    const WorldEntity* partner = node->params.partner.Resolve();
    if (partner == nullptr) {
        const uint64_t own = EntityOf(character)->scriptId;
        // Picks the id that is not the character's own: with ids 7 and 9, character 7 gets 9 and
        // character 9 gets 7. With 7 and 0, character 7 gets 0, and the partner is missing.
        const uint64_t other =
            target->use.userIds[0] != own ? target->use.userIds[0] : target->use.userIds[1];
        partner = other != 0 ? World::FindEntityById(other) : nullptr;
    }
    const Character* actor = partner != nullptr ? CastToCharacter(partner) : nullptr;
    return actor == nullptr || IsCharacterActionBlocked(actor);
}

void UseInteractiveEntityTask::OnStart() {
    TaskNode::OnStart();
    // Clears what an earlier run may have left; a done flag still set would keep the states from
    // moving on.
    useDuration = 0;
    done = 0;
    StartRunnerWith(0);
    Character* character = OwnerOf(this);
    InteractiveEntity* target = GetTarget(this);
    if (target == nullptr || character == nullptr) {
        TaskNode::Finish(this, kUseTargetGone);
        return;
    }
    if (!CanCharacterUseInteractiveEntities(character)) {
        TaskNode::Finish(this, kUseNotAllowed);
        return;
    }
    if (!InteractiveEntity::AcceptsUser(target, character)) {
        TaskNode::Finish(this, kUseRefused);
        return;
    }
    const InteractiveUserEntry* entry = InteractiveEntity::GetUserEntry(target, EntityOf(character));
    const InteractiveUserEntryB* entryB = InteractiveEntity::GetUserEntryB(target);
    // Without an entry for this character, the target's single entry is used directly and the task
    // completes at once, without entering a state.
    if (entry == nullptr) {
        if (entryB == nullptr) {
            TaskNode::Finish(this, kUseNoEntry);
            return;
        }
        TaskNode::SetStatusText(this, "using its single entry");
        if (CharacterComponent8* component = GetUseComponent(character))
            CharacterComponent8::UseEntryDirect(component, target, *entryB);
        TaskNode::Complete(this);
        return;
    }
    // Modes 1 and 3 share one path. A request of the record's own goes into slot 2 as it is, while
    // the two listed controller types leave the choice to ApplyTargetController. The first state
    // follows from how far the character already is: not at its target, ready at the spot, or in
    // between.
    if (entry->mode == 1 || entry->mode == 3) {
        if (params.request.type != kUsePassThroughController &&
            params.request.type != UseInteractiveEntityTaskParams::kApproachController) {
            ActivateSlot2(character, params.request);
        } else {
            ApplyTargetController(this, character, target);
        }
        if (!IsCurrentTarget(character, target)) {
            EnterMoveState();
        } else if (IsAtUseSpot(this)) {
            StartUse(this);
        } else {
            EnterApproachState();
        }
    } else if (entry->mode == 2) {
        EnterBeginState();
    } else {
        TaskNode::Finish(this, kUseBadEntryKind);
        return;
    }
    StateRunner::Sync(&runner);
}

// The character is tested first because the later checks use it. A lost target or component
// completes the task before StateTask::Update is called.
void UseInteractiveEntityTask::Update() {
    Character* character = OwnerOf(this);
    if (character == nullptr) {
        TaskNode::Complete(this);
        return;
    }
    // A failed use condition sets the hint only when the task is not meant to wait for that
    // condition; forceFlag sets it in either case.
    if ((!PassesUseCondition(character) && params.waitForCondition == 0) || params.forceFlag != 0)
        SetHint(character, kHintNotInside);
    if (GetUseComponent(character) == nullptr || GetTarget(this) == nullptr) {
        TaskNode::Complete(this);
        return;
    }
    if (IsCharacterInterrupted(character)) {
        done = 1;
        TaskNode::Complete(this);
        return;
    }
    StateTask::Update();
}

// Only records the request; the states act on it when they next tick. UseState stops the
// character, while EndState does not look at the flag and goes on waiting for its component.
void UseInteractiveEntityTask::OnMessage(NamedMessage* message) {
    if (message == nullptr || message->id != kUseDoneMessage) return;
    TaskNode::SetStatusText(this, "told it is done");
    done = 1;
}

void UseInteractiveEntityTask::OnEnd() {
    TaskNode::OnEnd();
    Character* character = OwnerOf(this);
    if (character != nullptr) {
        ResetControllerSlotOf(character, 2);
        CharacterComponent8* component = GetUseComponent(character);
        // The release is for a character that was blocked or interrupted; after a normal end the
        // component is left alone.
        if (component != nullptr &&
            (IsCharacterActionBlocked(character) || IsCharacterInterrupted(character)))
            CharacterComponent8::ReleaseOnAbort(component, GetTarget(this));
    }
    // Must stay last, since GetTarget reads this id for the release above.
    params.target = ObjectId::kNone;
}

void UseInteractiveEntityTask::EnterMoveState() {
    StateRunner::SwitchTo(&runner, &kMove);
}
void UseInteractiveEntityTask::EnterApproachState() {
    StateRunner::SwitchTo(&runner, &kApproach);
}
void UseInteractiveEntityTask::EnterBeginState() {
    StateRunner::SwitchTo(&runner, &kBegin);
}
void UseInteractiveEntityTask::EnterPartnerState() {
    StateRunner::SwitchTo(&runner, &kPartner);
}
void UseInteractiveEntityTask::EnterLeaveState() {
    StateRunner::SwitchTo(&runner, &kLeave);
}
void UseInteractiveEntityTask::EnterUseState() {
    StateRunner::SwitchTo(&runner, &kUse);
}
void UseInteractiveEntityTask::EnterEndState() {
    StateRunner::SwitchTo(&runner, &kEnd);
}
