#include "behaviour/default_module_states.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module0.h"
#include "behaviour/behaviour_module_table.h"
#include "behaviour/follow_record.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/pose_values.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "components/character_component19.h"
#include "engine/actors/held_item.h"
#include "engine/core/log.h"
#include "engine/data/named_place.h"
#include "engine/points/point_object_search.h"
#include "engine/points/point_table.h"
#include "engine/sync/sync.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/sight_world.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"
#include "world/world_entity_manager.h"

namespace {

using Module = BehaviourModule0;

constexpr uint64_t kDefaultTargetEvent = 0x3afc600f2547843a;
// Aim-target modes handed to tasks, and the controllers the states ask for.
constexpr uint64_t kAimAtPosition = 0x91dad8e488ad7ddd;
constexpr uint64_t kAimAtEntity = 0x16a962aeb1c17010;
constexpr uint64_t kNoAim = 0x2118ed24947fa80b;
constexpr uint64_t kNavAgentController = 0xa1b073aa819d8bc9;
constexpr uint64_t kWalkController = 0x176112caa3b9e8c;
constexpr uint64_t kActionController = 0x23dfcc0b7c7bb7dd;
// The controller a message request without an item action asks for.
constexpr uint64_t kReactionController = 0x8871e1d46b886b68;
// The paired component slots whose activity holds a message request.
constexpr int32_t kFirstPairedSlot = 27, kPairedSlotEnd = 32;
constexpr int32_t kActionSlot = 2;
// The request target's wait bit (of the request's wait bits).
constexpr uint8_t kRequestWaitBit = 0x01;
// Kind 31 starts at the latest this many seconds after its state began.
constexpr double kRequest31Delay = 5.0;
constexpr GameTime kMarkRecent = GameTime{150} << 32;
// How long the approach keeps its use point before it looks for a nearer one.
constexpr GameTime kPointRecheckDelay = GameTime{150} << 32;
// How long a switched-away message request lets its action object's action run on.
constexpr GameTime kState11FinishDelay = GameTime{1} << 32;
// Request kinds state 9 moves for; any other kind there makes the default choice.
constexpr int32_t kMoveKinds[] = {2, 5, 7, 11, 12};
// Kinds whose destination is the request's position block; the others start where the
// character stands.
constexpr int32_t kPositionKinds[] = {2, 7, 11};
constexpr int32_t kMoveKind = 2, kFacingKind = 12, kTakePointKind = 3;
constexpr int32_t kMoveState = 9, kSeatState = 29, kDefaultState = 0, kInteractionPointState = 18,
                  kApproachState = 21, kHandOverState = 23;
constexpr int32_t kInteractionPointKind = 9;
constexpr int32_t kPlaceKind = 5, kFollowKind = 7;
constexpr int32_t kGaitKinds[] = {11, 12};
// How near the destination a mover counts as arrived.
constexpr float kArrivalRadius = 1.0f;
// The look at the distinguished character a move asks for.
constexpr GameTime kMoveLookDuration = GameTime{2} << 32;
constexpr int32_t kMoveLookPriority = 2;
// The point kind a filtered point search looks for.
constexpr uint8_t kFilteredPointKind = 8;
// The kind of the record the waited-for character's knowledge is handed.
constexpr int32_t kHandedOverRecordKind = 3;
// How near the named character must be to the request's place.
constexpr float kNamedEntityReach = 2.0f;
// How far around the sub-object point a kind-22 request looks for an object to use.
constexpr float kTaskF192Factor = 2.0f;
constexpr int32_t kLocomotionSlot = 1;
// The carrier reach test's navigation limit and its near distance, squared.
constexpr float kCarrierNavLimit = 30.0f;
constexpr float kCarrierNearSquared = 25.0f;
// Bit 1 of the carrier's flag byte: the shorter wait applies.
constexpr uint8_t kCarrierHurryFlag = 0x02;

// The class whose characters skip placing an object while they hold one of their own.
ClassDescriptor* kTaskFC99SkipClass() {
    return CharacterVariantC::Descriptor();
}

// The distinguished character's tag that makes an approach hand over at once.
constexpr uint64_t kHandOverTag = 0x1aa9d22fa6623457;

template <size_t N>
bool IsOneOf(int32_t value, const int32_t (&list)[N]) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

TaskNode* CurrentTask(const Character* character) {
    return character->taskController != nullptr
               ? TaskControllerBase::GetCurrentState(character->taskController)
               : nullptr;
}

bool IsRunning(const TaskNode* task) {
    return task != nullptr && !TaskNode::HasEnded(task);
}

bool IsOfTypeId(const TaskNode* task, uint64_t typeId) {
    return task != nullptr && task->descriptor != nullptr && task->descriptor->TypeId() == typeId;
}

// The current task is of the type and not over.
bool RunsTask(const Character* character, uint64_t typeId) {
    const TaskNode* task = CurrentTask(character);
    return IsOfTypeId(task, typeId) && IsRunning(task);
}

// The use point component of slot 19, or null.
CharacterComponent19* UsePointComponent(const Character* character) {
    return static_cast<CharacterComponent19*>(Character::GetComponentOfOwner(character, 19));
}

void AbortAll(Character* character) {
    if (character->taskController != nullptr) TaskControllerBase::Clear(character->taskController);
}

bool Push(Character* character, int32_t mode, uint64_t typeId, const void* params, size_t size) {
    return character->taskController != nullptr &&
           TaskControllerBase::Push(character->taskController, mode, typeId, params, size);
}

template <typename Params>
bool PushTask(Character* character, const Params& params, int32_t mode = 1) {
    return Push(character, mode, Params::kTypeId, &params, sizeof(params));
}

// Activates the controller in both banks of the slot when the character accepts it.
void ActivateController(Character* character, int32_t slot, uint64_t type) {
    if (character->controllerSlots == nullptr) return;
    ControllerRequest request;
    request.type = type;
    if (!character->CanUseControllerSlot(slot, request)) return;
    ControllerSlots::ActivateInBothBanks(character->controllerSlots, slot, request, -1.0f);
}

void ActivateNavAgentController(Character* character) {
    if (Character::IsNavAgentRegistered(character))
        ActivateController(character, kLocomotionSlot, kNavAgentController);
}

bool HasAimByte(const Character* character) {
    return character->control.aimFlags[0] != 0 || character->control.aimFlags[1] != 0;
}

// The aim-target mode of the request: its aim position, else its live aim entity, else none,
// with the point or handle as the controller's parameters.
ControllerRequest AimRequest(const Character* character) {
    ControllerRequest request;
    const CharacterControlRecord& control = character->control;
    if (control.aimAtPosition != 0) {
        request.type = kAimAtPosition;
        request.hasParams = 1;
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

// Keeps a Task718D running, aimed as the request says.
void KeepAimTask(Character* character) {
    if (RunsTask(character, Task718D::kTypeId)) return;
    Task718DParams params;
    Task718DParams::Init(&params);
    params.action.request = AimRequest(character);
    PushTask(character, params);
}

// The exits of the states that moved the character: their tasks end, the locomotion
// controller goes back to the default and the module-update bit is set.
void EndMoveStateTasks(Character* character) {
    AbortAll(character);
    Character::ResetControllerSlot(character, kLocomotionSlot);
    if (character->behaviourState != nullptr)
        character->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
}

// The move states of a request also give the pose scalar back, keep where the character
// stopped and drop the override id the move set.
void EndMoveRequestState(Character* character) {
    EndMoveStateTasks(character);
    SetEntityPoseScalarOne(character);
    Character::SaveTransform(character);
    Character::ClearOverrideId(character);
}

// The near-destination bit follows whether the character stands within kArrivalRadius of
// the destination, unless the request leaves it alone.
void MarkArrival(Character* character, const Vec4& destination, bool allowed) {
    if (!allowed) return;
    const Vec4 d = destination - character->transform.position;
    const bool near = Dot3(d, d) <= kArrivalRadius * kArrivalRadius;
    character->arrivalFlags =
        near ? character->arrivalFlags | Character::kNearDestination
             : character->arrivalFlags & static_cast<uint8_t>(~Character::kNearDestination);
}

// What the default states answer: the module goes on under an external override, or while a
// request is in progress under the message hold.
bool DefaultAnswer(const Module* module, const Character* character) {
    const uint8_t requestFlags = character->controlFlags;
    return (requestFlags & Module::kExternalOverride) != 0 ||
           ((requestFlags & Module::kRequestInProgress) != 0 &&
            (module->moduleFlags & Module::kMessageHold) != 0);
}

// Every state object starts with this header; the module is its owner, the character the
// module's. A state answers true to the idle query while the module may go on.
class DefaultModuleState : public RunnerState {
public:
    bool IsIdle() const override { return true; }

protected:
    Module* GetModule() const { return static_cast<Module*>(static_cast<BehaviourModule*>(owner)); }
    Character* GetCharacter() const { return GetModule()->owner; }
    GameTime Now() const { return BehaviourModule::GetOwnerClock(GetModule())->now; }
    GameTime TimeInState() const { return Now() - entryTime; }
    // The one way every state finishes a request.
    void EndRequest() const { Module::ReturnToDefault(GetModule(), GetCharacter()); }
    void ChooseDefault() const { Module::ChooseDefaultState(GetModule(), GetCharacter()); }
    void SwitchTo(int32_t state) const { Module::SwitchToState(GetModule(), state); }
    // The slot 19 component and the live partner it is to act on; without either the request
    // ends and the answer is null.
    CharacterComponent19* PartnerUseComponent(EntityHandle* partner) const;
};

// 0: the default state without a target (or a target whose selector is not 0): keeps the
// request's aim with an aim task, or a turn while only the second aim byte is set.
class DefaultState : public DefaultModuleState {
public:
    void Enter(const void*) override { ActivateNavAgentController(GetCharacter()); }
    bool Tick() override {
        Character* character = GetCharacter();
        if (character->control.aimFlags[0] != 0) {
            KeepAimTask(character);
        } else if (character->control.aimFlags[1] != 0) {
            if (!RunsTask(character, Task5E3E::kTypeId)) {
                Task5E3EParams params;
                Task5E3EParams::Init(&params);
                params.point = character->control.aimPosition;
                PushTask(character, params);
            }
        } else if (CurrentTask(character) != nullptr) {
            AbortAll(character);
        }
        return DefaultAnswer(GetModule(), character);
    }
    bool IsIdle() const override { return DefaultAnswer(GetModule(), GetCharacter()); }
};

// 1: the default state with a target whose selector is 0: keeps an item-use task, held
// while the module's message hold is on.
class DefaultWithTargetState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        EventQueue::PostNamed(GetGlobalMessageQueue(), kDefaultTargetEvent,
                              TypedValue::MakeKey(character->scriptId));
        if (character->control.equipRequest != 0) Character::RequestEquipMode(character, 1, -1);
        PushUseTask();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        if (!RunsTask(character, Task12C1::kTypeId)) PushUseTask();
        if (character->GetCurrentTarget() == nullptr) ChooseDefault();
        if (auto* task = dynamic_cast<Task12C1*>(CurrentTask(character)))
            task->SetHold((GetModule()->moduleFlags & Module::kMessageHold) != 0);
        return IsIdle();
    }
    bool IsIdle() const override {
        return DefaultAnswer(GetModule(), GetCharacter()) || !IsRunning(CurrentTask(GetCharacter()));
    }

private:
    // Only a character that may use the feature gets the item-use task, then or later.
    void PushUseTask() const {
        if (!Character::CanUseFeature(GetCharacter())) return;
        Task12C1Params params;
        PushTask(GetCharacter(), *Task12C1Params::Init(&params));
    }
};

// 2 (kind 31): waits for a recent event mark or its delay, then watches its task.
class AwaitMarkState : public DefaultModuleState {
public:
    uint8_t started = 0;
    GameTime startTime = 0;
    void Enter(const void*) override {
        startTime = Now();
        started = 0;
    }
    bool Tick() override {
        const Character* character = GetCharacter();
        if (started == 0) {
            if (!IsMarkRecent(character->markStampA) && !IsMarkRecent(character->markStampB) &&
                TimeToSeconds(Now() - startTime) <= kRequest31Delay)
                return true;
            started = 1;
            TaskE1F4Params params;
            TaskE1F4Params::Init(&params);
            params.targetPoint = TargetPoint();
            PushTask(GetCharacter(), params);
            return true;
        }
        auto* task = dynamic_cast<TaskE1F4*>(CurrentTask(character));
        if (task != nullptr && IsRunning(task)) {
            const bool markRecent =
                IsMarkRecent(character->markStampA) || IsMarkRecent(character->markStampB);
            if (markRecent && character->controlHandle.IsLive()) task->SetTargetPoint(TargetPoint());
            return true;
        }
        EndRequest();
        return false;
    }
    void Exit() override { AbortAll(GetCharacter()); }

private:
    // The request's entity where it names a live one, else its stored vector.
    Vec4 TargetPoint() const {
        const Character* character = GetCharacter();
        const WorldEntity* entity = character->controlHandle.Resolve();
        return entity != nullptr ? entity->transform.position : character->control.point;
    }
    bool IsMarkRecent(GameTime stamp) const { return stamp != kNeverTime && Now() - stamp < kMarkRecent; }
};

// 3 (kind 24; the default choice with a linked entity): the slot 19 component starts the
// request its relay holds; its engaging pauses under the message hold and resumes after.
class LinkedEntityState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        if (CharacterComponent19* component = UsePointComponent(GetCharacter())) component->RelayRequest();
    }
    bool Tick() override {
        if (CharacterComponent19* component = UsePointComponent(GetCharacter())) {
            const TargetFollowController* controller = component->GetController();
            if ((GetModule()->moduleFlags & Module::kMessageHold) != 0) {
                if (component->IsEngaging()) component->StopEngage();
            } else if (controller != nullptr && controller->IsPaused()) {
                component->StartEngage();
            }
        }
        return IsIdle();
    }
    bool IsIdle() const override { return DefaultAnswer(GetModule(), GetCharacter()); }
};

// 4 (kind 27): the slot 19 component engages; a Task8888 is kept running until the engage
// action ends. Without the component there is no action to wait for.
class ComponentActionState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        ActivateController(character, kActionSlot, kActionController);
        Character::RequestEquipMode(character, 1, -1);
        if (CharacterComponent19* component = UsePointComponent(character)) component->StartEngage();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const CharacterComponent19* component = UsePointComponent(character);
        if (component == nullptr || component->IsEngageOver()) {
            Module::ReturnToDefault(GetModule(), character);
            return false;
        }
        if (!IsRunning(CurrentTask(character))) {
            Task8888Params params;
            params.flags = Task8888Params::kEnabled;
            Push(character, 1, Task8888Params::kTypeId, &params, sizeof(params));
        }
        return true;
    }
};

// 9 (kinds 2, 5, 7, 11, 12): moves to the request's destination with a move-to task, plans
// again when the move failed and ends the request once it arrived.
class MoveRequestState : public DefaultModuleState {
public:
    GameTime stamp = 0;
    uint8_t requestOption = 0;

    void Enter(const void*) override {
        Character* character = GetCharacter();
        requestOption = character->control.keepArrivalBit;
        destination_ = Destination(character);
        Character::SetOverrideId(character, character->control.overrideId);
        SetEntityPoseScalarOne(character);
        stamp = kNeverTime;
        PushMove();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        if (!IsOneOf(character->control.reason, kMoveKinds)) {
            ChooseDefault();
            return true;
        }
        MarkArrival(character, destination_, requestOption == 0);
        // A move that was refused, or that completed and is gone already, leaves no task.
        const TaskNode* task = CurrentTask(character);
        if (task == nullptr || TaskNode::GetStatus(task) == kTaskCompleted) {
            EndRequest();
            return false;
        }
        if (TaskNode::GetStatus(task) == kTaskFinished) PushMove();
        return true;
    }
    // The move is the state's; the locomotion controller it asked for goes with it.
    void Exit() override { EndMoveRequestState(GetCharacter()); }

private:
    // Kinds 2, 7 and 11 go to the request's position block, kind 5 to the named place's
    // approach, the others start where the character stands; a named place that is not
    // filed leaves the character where it is.
    static Vec4 Destination(const Character* character) {
        const CharacterControlRecord& control = character->control;
        if (IsOneOf(control.reason, kPositionKinds)) return control.point;
        if (control.reason == kPlaceKind) {
            if (const NamedPlace* place = NamedPlace::Find(control.nameId)) return place->approach.position;
        }
        return character->transform.position;
    }
    // Kinds 11 and 12 take the request's gait; a kind-7 follow of a live entity takes it from
    // the follow record the request names, which also scales the pose and may say to stand.
    FollowChoice ChooseGait(Character* character) const {
        const CharacterControlRecord& control = character->control;
        FollowChoice choice;
        if (control.reason == kGaitKinds[0] || control.reason == kGaitKinds[1]) {
            choice.gait = control.gait;
            return choice;
        }
        const Vec4 d = destination_ - character->transform.position;
        const float distance = Length3(d);
        const FollowRecord* record = control.reason == kFollowKind && character->controlHandle.IsLive()
                                         ? FollowRecord::Find(control.nameId)
                                         : nullptr;
        if (record == nullptr) return choice;
        choice = FollowRecord::Choose(record, distance);
        // The entry set the scalar to 1; each re-plan scales that, not the last scale.
        SetEntityPoseScalar(character, choice.poseScale);
        return choice;
    }
    // Standing: an aim task (aimed when an aim byte is set; not pushed again while one runs)
    // when the first move option or an aim byte is set, else a stand.
    void PushStand() const {
        Character* character = GetCharacter();
        if (character->control.moveOptions[0] == 0 && !HasAimByte(character)) {
            Push(character, 1, Task1D63::kTypeId, nullptr, 0);
            return;
        }
        if (RunsTask(character, Task718D::kTypeId)) return;
        Task718DParams params;
        Task718DParams::Init(&params);
        if (HasAimByte(character)) params.action.request = AimRequest(character);
        PushTask(character, params);
    }
    // First move option without aim: a walk with an action; with an aim byte the same walk
    // aimed (not pushed again while one runs); then the second and third move options' tasks;
    // otherwise a plain move. Then the character looks at the distinguished character unless
    // an override priority rules its look.
    void PushMove() const {
        Character* character = GetCharacter();
        const FollowChoice choice = ChooseGait(character);
        if (choice.stand) {
            PushStand();
        } else {
            PushWalk(character, choice.gait);
        }
        if (character->GetOverridePriority() == Character::kNoOverridePriority)
            TargetRequest::SetToDistinguishedCharacter(&character->targetRequest, character,
                                                       &kMoveLookDuration, kMoveLookPriority,
                                                       &TargetRequest::kDefaultLimits, 0);
    }
    void PushWalk(Character* character, int32_t gait) const {
        const CharacterControlRecord& control = character->control;
        MoveToTaskParams move;
        MoveToTaskParams::Init(&move, 0);
        move.destination = LocationRef::At(destination_);
        move.settings.modeValue = gait;
        if (control.reason == kFacingKind) {
            move.settings.direction = control.secondPoint;
            move.settings.hasDirection = 1;
        }
        if (HasAimByte(character) || control.moveOptions[0] != 0) {
            if (HasAimByte(character) && RunsTask(character, Task69B1::kTypeId)) return;
            Task69B1Params params;
            Task69B1Params::Init(&params);
            params.move.destination = move.destination;
            params.move.settings = move.settings;
            if (HasAimByte(character)) params.action.request = AimRequest(character);
            PushTask(character, params);
            return;
        }
        if (control.moveOptions[1] != 0) {
            Task8176Params params;
            Task8176Params::Init(&params);
            params.move = move;
            PushTask(character, params);
            return;
        }
        if (control.moveOptions[2] != 0) {
            Task78BBParams params;
            Task78BBParams::Init(&params);
            params.targetPosition = destination_;
            PushTask(character, params);
            return;
        }
        PushTask(character, move);
    }

    Vec4 destination_{};
};

// 11 (kind 1, posted by the character's message handling): waits while the character is
// blocked or one of its paired components (slots 27 to 31) is active, then ends the request;
// while the request asks for an item action it keeps one running.
class MessageRequestState : public DefaultModuleState {
public:
    int32_t calls = 0;
    void Enter(const void*) override {
        Character* character = GetCharacter();
        calls = 0;
        SetHeldBit(IsHeld(character));
        if (character->control.handled == 0) TakeLinkedRecord(character);
        ActivateController(character, kActionSlot,
                           character->control.taskByte != 0 ? kActionController : kReactionController);
    }
    bool Tick() override {
        Module* module = GetModule();
        Character* character = GetCharacter();
        ++calls;
        const bool wasHeld = (module->moduleFlags & Module::kRequestStateBit) != 0;
        if (IsHeld(character)) {
            SetHeldBit(true);
        } else if (wasHeld) {
            EndRequest();
            return false;
        } else if (calls >= 2) {
            Module::ReturnToDefault(module, character);
            return true;
        }
        if (character->control.taskByte != 0 && !RunsTask(character, Task8888Params::kTypeId)) {
            Task8888Params params;
            params.flags = Task8888Params::kEnabled;
            Push(character, 1, Task8888Params::kTypeId, &params, sizeof(params));
        }
        if ((module->moduleFlags & (Module::kSwitchRequested | Module::kRequestStateBit)) ==
            (Module::kSwitchRequested | Module::kRequestStateBit))
            LetActionFinish(character);
        return true;
    }
    void Exit() override {
        Character* character = GetCharacter();
        Character::ResetControllerSlot(character, kLocomotionSlot);
        AbortAll(character);
        Character::SaveTransform(character);
    }

private:
    // The linked entity's record becomes the request's; a linked entity with nothing to hand
    // over, or none while nothing holds the character, ends the request.
    void TakeLinkedRecord(Character* character) const {
        if (const WorldEntity* linked = character->linkedEntity.ResolveAndTouch()) {
            if (character->CopyLinkedEntityRecord(linked, &character->control))
                character->control.handled = 1;
            else
                EndRequest();
            return;
        }
        if ((GetModule()->moduleFlags & Module::kRequestStateBit) == 0) EndRequest();
    }
    // Switched away from while held: the character's action object, when its top flag asks,
    // finishes its running action a little later, and the request ends.
    void LetActionFinish(Character* character) const {
        CharacterActionObject* object = character->GetActionObject();
        if (object == nullptr || (object->flags & CharacterActionObject::kTopFlag) == 0) return;
        if (object->IsActionRunning()) object->FinishAction(kState11FinishDelay);
        EndRequest();
    }

    // Blocked, or a paired component is active.
    static bool IsHeld(const Character* character) {
        if (Entity::IsInBlockingState(character)) return true;
        for (int32_t slot = kFirstPairedSlot; slot < kPairedSlotEnd; ++slot) {
            const LogicComponent* component = Character::GetComponentOfOwner(character, slot);
            if (component != nullptr && component->IsActive()) return true;
        }
        return false;
    }
    void SetHeldBit(bool on) const {
        Module* module = GetModule();
        module->moduleFlags = on ? module->moduleFlags | Module::kRequestStateBit
                                 : module->moduleFlags & static_cast<uint8_t>(~Module::kRequestStateBit);
    }
};

// 12 (kind 4): lasts the request's duration (a zero duration ends at the first update).
class TimedWaitState : public DefaultModuleState {
public:
    bool Tick() override {
        if (TimeInState() < GetCharacter()->control.duration) return true;
        EndRequest();
        return false;
    }
};

// 14 (kind 17): waits until the character takes the requested posture mode.
class PostureWaitState : public DefaultModuleState {
public:
    bool Tick() override {
        const Character* character = GetCharacter();
        if (character->postureMode != character->control.requestedPosture) return true;
        EndRequest();
        return false;
    }
};

// 15 (kind 18): adopts the running task and ends the request when it is over; leaving ends the
// task it still owns. Posting kind 18 again re-enters without stopping the task.
class AdoptTaskState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        if (!IsRunning(CurrentTask(GetCharacter()))) {
            EndRequest();
            return;
        }
        GetModule()->moduleFlags |= Module::kAdoptedTask;
    }
    bool Tick() override {
        if (IsRunning(CurrentTask(GetCharacter())) && (GetModule()->moduleFlags & Module::kAdoptedTask) != 0)
            return true;
        EndRequest();
        return false;
    }
    void Exit() override {
        Module* module = GetModule();
        if ((module->moduleFlags & Module::kAdoptedTask) == 0) return;
        AbortAll(GetCharacter());
        module->moduleFlags &= static_cast<uint8_t>(~Module::kAdoptedTask);
    }
};

// 17 (kind 8): without a point object near the request the request becomes a plain move.
class PointObjectState : public DefaultModuleState {
public:
    uint8_t startFlag = 0;
    int32_t entryId = -1;
    // With no point object held for the character the request becomes a plain move.
    void Enter(const void*) override {
        GetCharacter()->control.reason = kMoveKind;
        SwitchTo(kMoveState);
    }
    // Its tasks end, the module-update bit is set and the controller slots go on applying.
    void Exit() override {
        Character* character = GetCharacter();
        AbortAll(character);
        if (character->behaviourState != nullptr)
            character->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
        if (character->controllerSlots != nullptr)
            ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    }
};

// 19 (kind 13): names no point-table entry this build holds, so the request ends at once.
class UseObjectState : public DefaultModuleState {
public:
    void Enter(const void*) override { EndRequest(); }
};

// 23 (from state 21): starts the slot 19 component's relayed request once no other
// character's default module still waits for its own turn, and ends the request once the
// component started it after the request was posted. Without the component, or once its
// approach is over or the target gone, there is nothing to wait for.
class HandOverWaitState : public DefaultModuleState {
public:
    uint8_t started = 0;
    void Enter(const void*) override {
        started = 0;
        const Character* character = GetCharacter();
        const CharacterComponent19* component = UsePointComponent(character);
        if (component == nullptr || component->IsApproachOver() || !character->controlHandle.IsLive())
            EndRequest();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        CharacterComponent19* component = UsePointComponent(character);
        if (component == nullptr) {
            EndRequest();
            return false;
        }
        if (started == 0) {
            if (!DefaultModuleStates::MayStartHandOver(character, TimeInState())) return true;
            component->RelayRequest();
            started = 1;
            return true;
        }
        if (component->GetRelayTime() < character->control.requestTime) return true;
        EndRequest();
        return false;
    }
};

// 25 (kind 23): the named interactive entity is not found: an error, and the default choice.
class UseInteractiveEntityState : public DefaultModuleState {
public:
    int32_t objectId = -1;
    void Enter(const void*) override {
        LogWarning("%s: no interactive entity is registered under the request's name",
                   GetCharacter()->GetNameText());
        ChooseDefault();
    }
};

// 28 (kind 29; a carrier): moves to the carrier until the reach test lets it board; its
// fields are the module's largest state.
class BoardCarrierState : public DefaultModuleState {
public:
    struct Candidate {
        int32_t index = -1;
        float score = -1.0f;
        uint8_t flag = 0;
    };
    GameTime stamp = 0;
    int32_t chosen = -1;
    uint8_t flag = 0;
    Candidate candidates[4];

    void Enter(const void*) override {
        stamp = kNeverTime;
        chosen = -1;
        flag = 0;
        Character* character = GetCharacter();
        const CharacterVariantB* carrier = CharacterVariantB::CastAny(character->controlHandle.Resolve());
        if (carrier == nullptr) {
            EndRequest();
            return;
        }
        if (DefaultModuleStates::CarrierReachPasses(character, Now())) {
            flag = 1;
            SwitchTo(kSeatState);
            return;
        }
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params, 0);
        params.destination = LocationRef::At(carrier->transform.position);
        Push(character, 1, MoveToTaskParams::kTypeId, &params, sizeof(params));
    }
    bool Tick() override {
        if (flag != 0) return true;
        // No candidate point of the carrier was chosen: the seat state takes over.
        if (DefaultModuleStates::CarrierReachPasses(GetCharacter(), Now()) || chosen < 0)
            SwitchTo(kSeatState);
        return true;
    }
    void Exit() override { AbortAll(GetCharacter()); }
};

// 29 (a carrier, second part): takes a free seat of the carrier; without a boarding component
// the boarding is over once the seat is found.
class CarrierSeatState : public DefaultModuleState {
public:
    uint8_t flags[3] = {};
    void Enter(const void*) override {
        flags[0] = flags[1] = flags[2] = 0;
        if (CharacterVariantB::CastAny(GetCharacter()->controlHandle.Resolve()) == nullptr) EndRequest();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const CharacterVariantB* carrier = CharacterVariantB::CastAny(character->controlHandle.Resolve());
        if (carrier == nullptr || !HasFreeSeat(carrier)) {
            Module::ReturnToDefault(GetModule(), character);
            return false;
        }
        EndRequest();
        return false;
    }

private:
    static bool HasFreeSeat(const CharacterVariantB* carrier) {
        return !carrier->occupants[0].IsLive() || !carrier->occupants[1].IsLive();
    }
};

// Pushes its task on entry and keeps the state while a task of `TypeId` runs and is not
// over; then the request ends. The task is the state's: leaving ends it.
template <uint64_t TypeId>
class PushedTaskState : public DefaultModuleState {
public:
    bool Tick() override {
        if (RunsTask(GetCharacter(), TypeId)) return true;
        EndRequest();
        return false;
    }
    void Exit() override { AbortAll(GetCharacter()); }
};

// 7 (kind 14): stands; with an aim byte it keeps the aim task until the request ends. Unless
// the request target waits for it the request ends at once.
class StandState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        Push(character, 1, Task1D63::kTypeId, nullptr, 0);
        if (!TargetWaits()) EndRequest();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        if (HasAimByte(character)) {
            KeepAimTask(character);
            if (IsRunning(CurrentTask(character))) return true;
            EndRequest();
            return false;
        }
        AbortAll(character);
        if (TargetWaits()) {
            // An override priority or the second override holds the stand as it is.
            const bool held = character->GetOverridePriority() != Character::kNoOverridePriority ||
                              character->IsHeldByOverride();
            if (!held) Module::ReturnToDefault(GetModule(), character);
            return true;
        }
        EndRequest();
        return false;
    }
    void Exit() override { AbortAll(GetCharacter()); }

private:
    bool TargetWaits() const {
        const Character* character = GetCharacter();
        return character->controlHandle.IsLive() && (character->control.flagBits & kRequestWaitBit) != 0;
    }
};

// Characters of the skip class that hold an item of their own place nothing.
bool HoldsOwnItem(const Character* character) {
    if (!IsOfClass(character->typeRecord, kTaskFC99SkipClass())) return false;
    const auto* item = static_cast<const HeldItem*>(character->GetHeldItem());
    return item != nullptr && item->holder.Resolve() == character;
}

// 8 (kind 19): places the request's object at the module's request transform.
class PlaceObjectState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        if (HoldsOwnItem(GetCharacter())) return;
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        params.target = GetModule()->requestTransform.position;
        params.actionKind = GetCharacter()->control.flagBits != 0 ? 2 : 1;
        PushTask(GetCharacter(), params);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        if (IsRunning(CurrentTask(character)) && !HoldsOwnItem(character)) return true;
        ActivateController(character, kActionSlot, kActionController);
        EndRequest();
        return false;
    }
    void Exit() override { AbortAll(GetCharacter()); }
};

// 10 (kind 3): walks to the request's place and takes it, with the request's settings.
class InteractState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const CharacterControlRecord& control = character->control;
        Task42A7Params params;
        Task42A7Params::Init(&params);
        Transform::SetPosition(&params.targetTransform, control.point);
        params.targetLocation = LocationRef::At(control.point);
        params.settings.direction = control.secondPoint;
        params.settings.hasDirection = 1;
        params.settings.intSettingA = control.options[0];
        params.recordName = control.nameId;
        params.waitWhenBlocked = control.moveOptions[0];
        params.finishOnBlockTimeout = control.moveOptions[1];
        PushTask(character, params);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        if (character->control.reason != kTakePointKind) {
            ChooseDefault();
            return true;
        }
        const auto* task = dynamic_cast<const Task42A7*>(CurrentTask(character));
        if (task != nullptr && IsRunning(task) && task->arrived == 0) return true;
        EndRequest();
        return false;
    }
    void Exit() override { EndMoveRequestState(GetCharacter()); }
};

// 13 (kind 16): waits while the component table reports a condition the request's masks name.
class ConditionWaitState : public DefaultModuleState {
public:
    bool Tick() override {
        const Character* character = GetCharacter();
        uint64_t masks[2] = {};
        CharacterComponentTable::GetConditionMasks(character->GetComponentTable(), masks);
        const uint64_t* wanted = character->control.conditionMasks;
        if ((masks[0] & wanted[0]) != 0 || (masks[1] & wanted[1]) != 0) return true;
        EndRequest();
        return false;
    }
};

// 16 (kind 20): waits for the named character. Near the request's place and free to act, it
// no longer needs waiting for; a name that names no character ends the request.
class NamedCharacterState : public DefaultModuleState {
public:
    bool Tick() override {
        Character* character = GetCharacter();
        WorldEntityManager* manager = GetWorldEntityManager();
        WorldEntity* found = manager != nullptr ? WorldEntityManager::FindEntityByNameHash(
                                                      manager, character->control.nameId, 7)
                                                : nullptr;
        const Character* named = Character::CastAny(found);
        if (named == nullptr) {
            EndRequest();
            return false;
        }
        const Vec4 d = named->transform.position - character->control.point;
        const bool near = Dot3(d, d) <= kNamedEntityReach * kNamedEntityReach;
        const bool free = !named->IsActBlocked() && !named->IsBusy();
        if (!free) return true;
        if (near) {
            Module::ReturnToDefault(GetModule(), character);
        } else {
            TellOfWaiter(named, character);
        }
        return true;
    }

private:
    // The named character's knowledge learns of the character that waits for it: a record
    // handed over (kind 3) as heard, stamped now.
    void TellOfWaiter(const Character* named, Character* waiter) const {
        if (named->knowledge == nullptr) return;
        TrackedRecordB record;
        record.perception.subjectHandle = waiter->GetHandle();
        record.perception.sourceHandle = waiter->GetHandle();
        record.kind = kHandedOverRecordKind;
        record.flags = TrackedRecordB::kHeard;
        record.Stamp(Now());
        named->knowledge->Perceive(&record);
    }
};

// 18 (kind 9): moves to the request's interaction point; a point the table does not hold
// ends the request.
class InteractionPointState : public DefaultModuleState {
public:
    uint8_t flags = 0;
    int32_t entryId = -1;
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const PointEntry* entry = PointTable::Find(GetPointTable(), character->control.pointId);
        if (entry == nullptr) {
            EndRequest();
            return;
        }
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params, 0);
        params.destination = LocationRef::At(entry->standing);
        PushTask(character, params);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const TaskNode* task = CurrentTask(character);
        if (task != nullptr && TaskNode::GetStatus(task) == kTaskFinished) {
            SwitchTo(kInteractionPointState);
            return true;
        }
        if (IsRunning(task)) return true;
        if (character->control.reason == kInteractionPointKind) {
            Module::ReturnToDefault(GetModule(), character);
        } else {
            ChooseDefault();
        }
        return true;
    }
    // Its tasks end, the module-update bit is set, the controller slots stop applying and the
    // override id is dropped.
    void Exit() override {
        Character* character = GetCharacter();
        AbortAll(character);
        if (character->behaviourState != nullptr)
            character->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
        if (character->controllerSlots != nullptr)
            ControllerSlots::SetApplyFlag(character->controllerSlots, false);
        Character::ClearOverrideId(character);
    }
};

// 20 (reached only through its switch routine): keeps its place near the request's target.
class ScriptedTaskState : public PushedTaskState<TaskD828::kTypeId> {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        ActivateController(character, kLocomotionSlot, kWalkController);
        TaskD828Params params;
        PushTask(character, *TaskD828Params::Init(&params, 0));
    }
    void Exit() override { EndMoveStateTasks(GetCharacter()); }
};

// 21 (kind 6): walks to the target's nearest usable point (else to the target, following it
// while the slot 19 component has not started a use since the state began) until the
// component's approach is over; walks again when the walk failed or, after a while, when
// another point became the nearest. Under the distinguished character's hand-over tag it hands over
// to the wait of state 23 at once; without a live target the request ends.
class ApproachTargetState : public DefaultModuleState {
public:
    int32_t pointIndex = -1;
    uint8_t handedOver = 0;
    void Enter(const void*) override {
        Character* character = GetCharacter();
        handedOver = 0;
        CharacterComponent19* component = UsePointComponent(character);
        if (component != nullptr && component->IsApproachOver()) {
            component->FinishUse();
            EndRequest();
            return;
        }
        const WorldEntity* target = character->controlHandle.Resolve();
        if (target == nullptr) {
            EndRequest();
            return;
        }
        const WorldEntity* distinguished = GetPlayerCharacter();
        if (distinguished != nullptr && HasTag(distinguished, kHandOverTag)) {
            handedOver = 1;
            SwitchTo(kHandOverState);
            return;
        }
        // The target's nearest usable point, else the target itself.
        Vec4 destination = target->transform.position;
        pointIndex = CharacterComponent19::FindNearestUsePoint(target, character, &destination);
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params, 0);
        params.destination = LocationRef::At(destination);
        PushTask(character, params);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const CharacterComponent19* component = UsePointComponent(character);
        if (component != nullptr && component->IsApproachOver()) {
            if ((character->controlFlags & Module::kRequestInProgress) == 0) return true;
            EndRequest();
            return false;
        }
        const WorldEntity* target = character->controlHandle.Resolve();
        TaskNode* task = CurrentTask(character);
        if (target == nullptr) {
            EndRequest();
            return false;
        }
        if ((task != nullptr && TaskNode::GetStatus(task) == kTaskFinished) ||
            NearerPointAppeared(character, target)) {
            SwitchTo(kApproachState);
            return true;
        }
        // Without a slot 19 component there is no action to hand over to: the approach over,
        // the request is.
        if (!IsRunning(task) && component == nullptr) {
            EndRequest();
            return false;
        }
        const bool startedSinceEntry = component != nullptr && component->GetRelayTime() >= entryTime;
        auto* move = dynamic_cast<MoveToTask*>(task);
        if (move != nullptr && pointIndex < 0 && IsRunning(move) && !startedSinceEntry)
            move->SetDestination(LocationRef::At(target->transform.position), 3);
        return true;
    }
    void Exit() override {
        if (handedOver == 0) AbortAll(GetCharacter());
    }

private:
    // After a while in the state, another usable point of the target became the nearest.
    bool NearerPointAppeared(const Character* character, const WorldEntity* target) const {
        if (TimeInState() <= kPointRecheckDelay) return false;
        Vec4 unused{};
        return CharacterComponent19::FindNearestUsePoint(target, character, &unused) != pointIndex;
    }
};

// 22 (kind 10): takes the point the request names in the global point table.
class TakePointState : public PushedTaskState<Task4DBD::kTypeId> {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const CharacterControlRecord& control = character->control;
        const PointEntry* entry = TakenPoint(control);
        if (entry == nullptr) {
            EndRequest();
            return;
        }
        Task4DBDParams params;
        Task4DBDParams::Init(&params);
        params.objectId = entry->objectId != 0 ? static_cast<uint32_t>(entry->objectId) : ObjectId::kNone;
        params.targetLocation = LocationRef::At(entry->standing);
        params.settings.direction = control.secondPoint;
        params.settings.engineVector[0] = static_cast<uint32_t>(control.options[0]);
        PushTask(character, params);
        // The request's posture, 6 taken as 5.
        Character::SetPostureMode(character, control.requestedPosture == 6 ? 5 : control.requestedPosture,
                                  -1);
        ActivateController(character, kLocomotionSlot, kWalkController);
    }
    void Exit() override { EndMoveStateTasks(GetCharacter()); }

private:
    // The point the request names in the table, else the point object the engine finds near
    // the request's position (kind 8 under the filter option); null when there is none.
    static const PointEntry* TakenPoint(const CharacterControlRecord& control) {
        if (control.pointId != kNoPoint) return PointTable::Find(GetPointTable(), control.pointId);
        PointObjectHit hit{};
        const uint8_t filter = control.searchFilter != 0 ? kFilteredPointKind : 0;
        return PointObjectSearch::FindNearest(GetPointTable(), control.point, filter, &hit) ? hit.entry
                                                                                            : nullptr;
    }
};

// 24 (kind 15): turns as the request's vector says.
class VectorTaskState : public PushedTaskState<Task5E3E::kTypeId> {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        ActivateNavAgentController(character);
        Task5E3EParams params;
        Task5E3EParams::Init(&params);
        params.point = character->control.point;
        params.mode = character->control.requestOption;
        params.runAction = character->control.moveOptions[0];
        PushTask(character, params);
    }
};

// 26 (kind 21): a keyed task on the object the request names.
class KeyedTaskState : public PushedTaskState<Task259C::kTypeId> {
public:
    void Enter(const void*) override {
        Task259CParams params;
        Task259CParams::Init(&params);
        params.anchorObject = ObjectId::Resolve(static_cast<uint32_t>(GetCharacter()->control.taskValue));
        PushTask(GetCharacter(), params);
    }
};

// 27 (kind 22): uses the nearest usable object around the request's point of the character
// (where the character stands when it has no such point); a failed use is an error.
class SubObjectTaskState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const CharacterControlRecord& control = character->control;
        Vec4 point;
        if (!Entity::GetNamedPoint(character, control.subObjectPoint, &point))
            point = character->transform.position;
        TaskF192Params params;
        TaskF192Params::InitNearest(&params, character, point, kTaskF192Factor, control.requestOption);
        params.linkedEntityId = control.requestWords[0];
        params.groupStateHash = control.requestWords[1];
        PushTask(GetCharacter(), params);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const TaskNode* task = CurrentTask(character);
        if (IsRunning(task)) return true;
        if (task == nullptr || TaskNode::GetStatus(task) == kTaskCompleted) {
            SwitchTo(kDefaultState);
            return true;
        }
        LogWarning("%s: the object use of its request failed", character->GetNameText());
        return false;
    }
    void Exit() override {
        AbortAll(GetCharacter());
        EndRequest();
    }
};

// 30 (kind 30): moves by the request's vector, taken in the character's frame.
class LocalMoveState : public PushedTaskState<Task3F2D::kTypeId> {
public:
    void Enter(const void*) override {
        Task3F2DParams params;
        Task3F2DParams::Init(&params);
        params.point = GetCharacter()->control.point;
        params.hasPoint = 1;
        PushTask(GetCharacter(), params, 2);
    }
};

// 31: the module is done.
class DoneState : public DefaultModuleState {};

// The partner of the first member of the distinguished character's groups that takes part in
// its group: that member's linked entity, while it is alive and in action; empty otherwise.
EntityHandle FindPartner(const Character* character) {
    const auto* distinguished = Character::CastAny(GetPlayerCharacter());
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    if (distinguished == nullptr || registry == nullptr) return {};
    EntityHandle partner;
    registry->lock.LockShared();
    bool decided = false;
    for (int32_t kind = 0; kind < CharacterGroupRegistry::kKindCount && !decided; ++kind) {
        CharacterGroup* group = nullptr;
        if (!CharacterGroupRegistry::FindGroupOf(registry, distinguished, kind, &group)) continue;
        decided = CharacterGroup::AnyMember(group, [&](const CharacterGroupMember& record) {
            const auto* member = Character::CastAny(record.handle.Resolve());
            if (member == nullptr || member == distinguished || member == character ||
                !member->IsReadyForGroup())
                return false;
            // The first member that takes part decides, whatever its partner.
            const WorldEntity* linked = member->linkedEntity.Resolve();
            partner = linked != nullptr && !linked->IsOutOfAction() ? member->linkedEntity : EntityHandle{};
            return true;
        });
    }
    registry->lock.UnlockShared();
    return partner;
}

CharacterComponent19* DefaultModuleState::PartnerUseComponent(EntityHandle* partner) const {
    Character* character = GetCharacter();
    CharacterComponent19* component = UsePointComponent(character);
    *partner = FindPartner(character);
    if (component != nullptr && partner->IsLive()) return component;
    EndRequest();
    return nullptr;
}

// 5 (kind 26): the slot 19 component starts a use on the partner of the distinguished
// character's group; the request ends once the approach is over or the engage action ended.
class PartnerActionState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        EntityHandle partner;
        CharacterComponent19* component = PartnerUseComponent(&partner);
        if (component == nullptr) return;
        UseRequest request;
        UseRequest::Init(&request);
        request.target = partner;
        request.mode = UseRequest::kApproachFromSide;
        component->Request(request);
    }
    bool Tick() override {
        const Character* character = GetCharacter();
        const CharacterComponent19* component = UsePointComponent(character);
        const bool inProgress = (character->controlFlags & Module::kRequestInProgress) != 0;
        if (inProgress && component != nullptr && !component->IsApproachOver() && !component->IsEngageOver())
            return true;
        EndRequest();
        return false;
    }
};

// 6 (kind 25): the slot 19 component boards the partner at its best use point; the state stays
// while the boarding action, the placing or the use runs, until the character is aboard.
class PartnerBoardingState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        EntityHandle partner;
        CharacterComponent19* component = PartnerUseComponent(&partner);
        if (component == nullptr) return;
        component->StartBoarding(partner);
    }
    bool Tick() override {
        const CharacterComponent19* component = UsePointComponent(GetCharacter());
        if (component != nullptr && !component->IsAboard() &&
            (component->IsBoarding() || component->IsPlacing() || component->IsUsing()))
            return true;
        EndRequest();
        return false;
    }
};

template <typename State, size_t L>
constexpr StateDescriptor Describe(const char (&name)[L]) {
    return MakeStateDescriptor<State>(name);
}

const StateDescriptor kDescriptors[BehaviourModule0::kStateCount] = {
    Describe<DefaultState>("default"),
    Describe<DefaultWithTargetState>("default with target"),
    Describe<AwaitMarkState>("await mark"),
    Describe<LinkedEntityState>("linked entity"),
    Describe<ComponentActionState>("component action"),
    Describe<PartnerActionState>("partner action"),
    Describe<PartnerBoardingState>("partner boarding"),
    Describe<StandState>("stand"),
    Describe<PlaceObjectState>("place object"),
    Describe<MoveRequestState>("move"),
    Describe<InteractState>("interact"),
    Describe<MessageRequestState>("message request"),
    Describe<TimedWaitState>("wait"),
    Describe<ConditionWaitState>("condition wait"),
    Describe<PostureWaitState>("posture wait"),
    Describe<AdoptTaskState>("adopt task"),
    Describe<NamedCharacterState>("named character"),
    Describe<PointObjectState>("point object"),
    Describe<InteractionPointState>("interaction point"),
    Describe<UseObjectState>("use object"),
    Describe<ScriptedTaskState>("scripted task"),
    Describe<ApproachTargetState>("approach target"),
    Describe<TakePointState>("take point"),
    StateDescriptor{&CreateStateInPlace<HandOverWaitState>, "hand-over wait",
                    DefaultModuleStates::kHandOverWaitStateId, sizeof(HandOverWaitState)},
    Describe<VectorTaskState>("vector task"),
    Describe<UseInteractiveEntityState>("use interactive entity"),
    Describe<KeyedTaskState>("keyed task"),
    Describe<SubObjectTaskState>("sub-object task"),
    Describe<BoardCarrierState>("board carrier"),
    Describe<CarrierSeatState>("carrier seat"),
    Describe<LocalMoveState>("local move"),
    Describe<DoneState>("done"),
};

struct CheckWalk {
    GameTime now;
    bool passes;
};

// False stops the walk: this character's default module took a request recently and is not
// settled in its own wait.
bool CheckOne(WorldEntity* entity, void* context) {
    auto* walk = static_cast<CheckWalk*>(context);
    const Character* other = Character::CastAny(entity);
    if (other == nullptr) return true;
    const auto* module =
        dynamic_cast<const BehaviourModule0*>(BehaviourModuleTable::GetModule(other->behaviourModules, 0));
    if (module == nullptr) return true;
    if (const WorldEntity* linked = other->linkedEntity.Resolve()) {
        TypedValue reply;
        SendNamedMessage(&reply, linked->GetHandle(), DefaultModuleStates::kSkipCheckMessage,
                         other->GetHandle());
        if (reply.tag != ValueTag::None && reply.payload[0] != 0) return true;
    }
    if (module->lastRequestTime == kNeverTime ||
        walk->now - module->lastRequestTime > DefaultModuleStates::kRecentRequest)
        return true;
    const RunnerState* state = module->runner.GetCurrent();
    const bool waiting =
        state != nullptr && state->descriptor->nameHash == DefaultModuleStates::kHandOverWaitStateId;
    if (waiting && walk->now - state->entryTime > DefaultModuleStates::kSettledWait) return true;
    walk->passes = false;
    return false;
}

}  // namespace

namespace DefaultModuleStates {

const StateDescriptor* Descriptor(int32_t state) {
    if (state < 0 || state >= BehaviourModule0::kStateCount) return nullptr;
    return &kDescriptors[state];
}

size_t LargestStateSize() {
    size_t largest = 0;
    for (const StateDescriptor& descriptor : kDescriptors) largest = std::max(largest, descriptor.size);
    return largest;
}

bool MayStartHandOver(const Character* character, GameTime timeInState) {
    if (timeInState > kHandOverWaitLimit) return true;
    CheckWalk walk{NowOf(character), true};
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager != nullptr) {
        ScopedSharedLock hold(&manager->worldLock);
        ForEachInWorldList(nullptr, WorldGroup::Characters, &CheckOne, &walk, 0);
    } else {
        ForEachInWorldList(nullptr, WorldGroup::Characters, &CheckOne, &walk, 0);
    }
    return walk.passes;
}

bool CarrierReachPasses(const Character* character, GameTime now) {
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(character->controlHandle.Resolve());
    if (carrier == nullptr || GetPlayerCharacter() == nullptr) return false;
    if (CharacterVariantB::GetOccupantCharacter(carrier, 0) == nullptr &&
        CharacterVariantB::GetOccupantCharacter(carrier, 1) == nullptr)
        return false;
    if (character->control.forceReach != 0) return true;
    const GameTime wait = (carrier->flags & kCarrierHurryFlag) != 0 ? kCarrierShortWait : kCarrierLongWait;
    if (now - character->control.requestTime > wait) return true;
    const float navDistance = Character::NavDistanceTo(character, carrier->transform.position, 0);
    if (navDistance < 0.0f || navDistance > kCarrierNavLimit) return true;
    const Vec4 d = carrier->transform.position - character->transform.position;
    return Dot3(d, d) > kCarrierNearSquared;
}

}  // namespace DefaultModuleStates

void Character::SignalRequestTarget(Character* character, uint64_t id) {
    if (!character->controlHandle.IsLive()) return;
    QueueNamedMessage(character->GetHandle(), GetGlobalMessageQueue(), id, character->controlHandle);
}
