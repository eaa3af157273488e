#include "behaviour/default_module_states.h"

#include <algorithm>

#include "behaviour/behaviour_module0.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/log.h"
#include "engine/sync/sync.h"
#include "engine/tasks/task_controller_base.h"
#include "tasks/task_controller.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/entity_queries.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "tasks/move_to_task.h"
#include "tasks/task8888.h"
#include "world/world_entity_manager.h"

namespace {

using Module = BehaviourModule0;

constexpr uint64_t kDefaultTargetEvent = 0x3afc600f2547843a;
constexpr uint64_t kTaskE1F4 = 0xe1f44014d44a1b51;
// Kind 31 starts at the latest this many seconds after its state began.
constexpr double kRequest31Delay = 5.0;
constexpr GameTime kMarkRecent = GameTime{150} << 32;
// Request kinds state 9 moves for; any other kind there makes the default choice.
constexpr int32_t kMoveKinds[] = {2, 5, 7, 11, 12};
// Kinds whose destination is the request's position block; the others start where the
// character stands.
constexpr int32_t kPositionKinds[] = {2, 7, 11};
constexpr int32_t kPointKind = 8, kMoveKind = 2;
constexpr int32_t kMoveState = 9, kSeatState = 29;
constexpr int32_t kLocomotionSlot = 1;
// The carrier reach test's navigation limit and its near distance, squared.
constexpr float kCarrierNavLimit = 30.0f;
constexpr float kCarrierNearSquared = 25.0f;
// Bit 1 of the carrier's flag byte: the shorter wait applies.
constexpr uint8_t kCarrierHurryFlag = 0x02;

template <size_t N>
bool IsOneOf(int32_t value, const int32_t (&list)[N]) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

TaskNode* CurrentTask(const Character* character) {
    return character->taskController != nullptr ? TaskControllerBase::GetCurrentState(character->taskController)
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

void AbortAll(Character* character) {
    if (character->taskController != nullptr) TaskControllerBase::Clear(character->taskController);
}

bool Push(Character* character, int32_t mode, uint64_t typeId, const void* params, size_t size) {
    return character->taskController != nullptr &&
           TaskControllerBase::Push(character->taskController, mode, typeId, params, size);
}

// What the default states answer: the module goes on under an external override, or while a
// request is in progress under the message hold.
bool DefaultAnswer(const Module* module, const Character* character) {
    const uint8_t requestFlags = character->controlFlags;
    return (requestFlags & Module::kExternalOverride) != 0 ||
           ((requestFlags & Module::kRequestInProgress) != 0 && (module->moduleFlags & Module::kMessageHold) != 0);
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
};

// A state whose task is not one this build can start: the request cannot be served, so it ends
// at the first update.
class EndAtUpdateState : public DefaultModuleState {
public:
    bool Tick() override {
        EndRequest();
        return false;
    }
};

// Keeps the state while the current task is of `TypeId` and not over; else ends the request.
// The task is the state's: leaving ends it.
template <uint64_t TypeId>
class StayWhileTaskState : public DefaultModuleState {
public:
    bool Tick() override {
        if (RunsTask(GetCharacter(), TypeId)) return true;
        EndRequest();
        return false;
    }
    void Exit() override { AbortAll(GetCharacter()); }
};

// 0: the default state without a target (or a target whose selector is not 0). Without an aim
// request nothing of the module runs, so no task is kept.
class State0 : public DefaultModuleState {
public:
    bool Tick() override {
        Character* character = GetCharacter();
        if (character->control.aimFlags[0] == 0 && character->control.aimFlags[1] == 0 && CurrentTask(character) != nullptr)
            AbortAll(character);
        return DefaultAnswer(GetModule(), character);
    }
    bool IsIdle() const override { return DefaultAnswer(GetModule(), GetCharacter()); }
};

// 1: the default state with a target whose selector is 0.
class State1 : public DefaultModuleState {
public:
    void Enter(const void*) override {
        EventQueue::PostNamed(GetGlobalMessageQueue(), kDefaultTargetEvent, TypedValue::MakeKey(GetCharacter()->scriptId));
    }
    bool Tick() override {
        if (GetCharacter()->GetCurrentTarget() == nullptr) ChooseDefault();
        return IsIdle();
    }
    bool IsIdle() const override {
        return DefaultAnswer(GetModule(), GetCharacter()) || !IsRunning(CurrentTask(GetCharacter()));
    }
};

// 2 (kind 31): waits for a recent event mark or its delay, then watches its task.
class State2 : public DefaultModuleState {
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
        }
        if (RunsTask(character, kTaskE1F4)) return true;
        EndRequest();
        return false;
    }

private:
    bool IsMarkRecent(GameTime stamp) const { return stamp != kNeverTime && Now() - stamp < kMarkRecent; }
};

// 3 (kind 24; the default choice with a linked entity): the slot 19 component acts for it.
class State3 : public DefaultModuleState {
public:
    bool Tick() override { return IsIdle(); }
    bool IsIdle() const override { return DefaultAnswer(GetModule(), GetCharacter()); }
};

// 4 (kind 27): keeps a Task8888 running until the slot 19 component's action ends; without the
// component there is no action to wait for.
class State4 : public DefaultModuleState {
public:
    bool Tick() override {
        Character* character = GetCharacter();
        if (Character::GetComponentOfOwner(character, 19) == nullptr) {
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
class State9 : public DefaultModuleState {
public:
    GameTime stamp = 0;
    uint8_t requestOption = 0;

    void Enter(const void*) override {
        stamp = kNeverTime;
        requestOption = GetCharacter()->control.flagBits;
        PushMove();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        if (!IsOneOf(character->control.reason, kMoveKinds)) {
            ChooseDefault();
            return true;
        }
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
    void Exit() override {
        AbortAll(GetCharacter());
        Character::ResetControllerSlot(GetCharacter(), kLocomotionSlot);
    }

private:
    void PushMove() const {
        Character* character = GetCharacter();
        const Vec4 destination =
            IsOneOf(character->control.reason, kPositionKinds) ? character->control.point : character->transform.position;
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params, 0);
        params.destination = LocationRef::At(destination);
        Push(character, 1, MoveToTaskParams::kTypeId, &params, sizeof(params));
    }
};

// 11 (kind 1): waits while the character is blocked, then ends the request.
class State11 : public DefaultModuleState {
public:
    int32_t calls = 0;
    void Enter(const void*) override {
        calls = 0;
        SetBlockedBit(Entity::IsInBlockingState(GetCharacter()));
    }
    bool Tick() override {
        Module* module = GetModule();
        Character* character = GetCharacter();
        ++calls;
        const bool wasBlocked = (module->moduleFlags & Module::kRequestStateBit) != 0;
        if (Entity::IsInBlockingState(character)) {
            SetBlockedBit(true);
            return true;
        }
        if (wasBlocked) {
            EndRequest();
            return false;
        }
        if (calls >= 2) Module::ReturnToDefault(module, character);
        return true;
    }

private:
    void SetBlockedBit(bool on) const {
        Module* module = GetModule();
        module->moduleFlags = on ? module->moduleFlags | Module::kRequestStateBit
                                 : module->moduleFlags & static_cast<uint8_t>(~Module::kRequestStateBit);
    }
};

// 12 (kind 4): lasts the request's duration (a zero duration ends at the first update).
class State12 : public DefaultModuleState {
public:
    bool Tick() override {
        if (TimeInState() < GetCharacter()->control.duration) return true;
        EndRequest();
        return false;
    }
};

// 14 (kind 17): waits until the character takes the requested posture mode.
class State14 : public DefaultModuleState {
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
class State15 : public DefaultModuleState {
public:
    void Enter(const void*) override {
        if (!IsRunning(CurrentTask(GetCharacter()))) {
            EndRequest();
            return;
        }
        GetModule()->moduleFlags |= Module::kAdoptedTask;
    }
    bool Tick() override {
        if (IsRunning(CurrentTask(GetCharacter())) && (GetModule()->moduleFlags & Module::kAdoptedTask) != 0) return true;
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
class State17 : public DefaultModuleState {
public:
    uint8_t startFlag = 0;
    int32_t entryId = -1;
    void Enter(const void*) override {
        GetCharacter()->control.reason = kMoveKind;
        SwitchTo(kMoveState);
    }
};

// 19 (kind 13): names no point-table entry this build holds, so the request ends at once.
class State19 : public DefaultModuleState {
public:
    void Enter(const void*) override { EndRequest(); }
};

// 23 (from state 21): starts the slot 19 component's action once no other character's default
// module still waits for its own turn; without the component there is nothing to start.
class State23 : public DefaultModuleState {
public:
    uint8_t started = 0;
    void Enter(const void*) override {
        started = 0;
        if (Character::GetComponentOfOwner(GetCharacter(), 19) == nullptr) EndRequest();
    }
    bool Tick() override {
        if (started != 0) return true;
        if (!DefaultModuleStates::MayStartHandOver(GetCharacter(), TimeInState())) return true;
        started = 1;
        return true;
    }
};

// 25 (kind 23): the named interactive entity is not found: an error, and the default choice.
class State25 : public DefaultModuleState {
public:
    int32_t objectId = -1;
    void Enter(const void*) override {
        LogWarning("%s: no interactive entity is registered under the request's name", GetCharacter()->GetNameText());
        ChooseDefault();
    }
};

// 28 (kind 29; a carrier): moves to the carrier until the reach test lets it board; its
// fields are the module's largest state.
class State28 : public DefaultModuleState {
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
        if (DefaultModuleStates::CarrierReachPasses(GetCharacter(), Now()) || chosen < 0) SwitchTo(kSeatState);
        return true;
    }
    void Exit() override { AbortAll(GetCharacter()); }
};

// 29 (a carrier, second part): takes a free seat of the carrier; without a boarding component
// the boarding is over once the seat is found.
class State29 : public DefaultModuleState {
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

// 31: the module is done.
class State31 : public DefaultModuleState {};

// States whose task, component or lookup the character cannot have yet end their request at the
// first update; each has its own class, so its descriptor (and its name id) is its own.
template <int32_t N>
class PendingState : public EndAtUpdateState {};

template <typename State, size_t L>
constexpr StateDescriptor Describe(const char (&name)[L]) {
    return MakeStateDescriptor<State>(name);
}

const StateDescriptor kDescriptors[BehaviourModule0::kStateCount] = {
    Describe<State0>("default"),
    Describe<State1>("default with target"),
    Describe<State2>("await mark"),
    Describe<State3>("linked entity"),
    Describe<State4>("component action"),
    Describe<PendingState<5>>("partner action"),
    Describe<PendingState<6>>("partner second action"),
    Describe<PendingState<7>>("stand"),
    Describe<PendingState<8>>("place object"),
    Describe<State9>("move"),
    Describe<StayWhileTaskState<0x42a7d4c2b027b91d>>("interact"),
    Describe<State11>("message request"),
    Describe<State12>("wait"),
    Describe<PendingState<13>>("condition wait"),
    Describe<State14>("posture wait"),
    Describe<State15>("adopt task"),
    Describe<PendingState<16>>("named character"),
    Describe<State17>("point object"),
    Describe<PendingState<18>>("interaction point"),
    Describe<State19>("use object"),
    Describe<StayWhileTaskState<0xd8285c5e62d1e3ca>>("scripted task"),
    Describe<PendingState<21>>("approach target"),
    Describe<StayWhileTaskState<0x4dbd38d0af826c2e>>("take point"),
    StateDescriptor{&CreateStateInPlace<State23>, "hand-over wait", DefaultModuleStates::kHandOverWaitStateId,
                    sizeof(State23)},
    Describe<StayWhileTaskState<0x05e3e0c49262ead4>>("vector task"),
    Describe<State25>("use interactive entity"),
    Describe<StayWhileTaskState<0x259cefc1e29d44fd>>("keyed task"),
    Describe<PendingState<27>>("sub-object task"),
    Describe<State28>("board carrier"),
    Describe<State29>("carrier seat"),
    Describe<StayWhileTaskState<0x03f2d24e6d60f8e0>>("local move"),
    Describe<State31>("done"),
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
    const auto* module = dynamic_cast<const BehaviourModule0*>(BehaviourModuleTable::GetModule(other->behaviourModules, 0));
    if (module == nullptr) return true;
    if (const WorldEntity* linked = other->linkedEntity.Resolve()) {
        TypedValue reply;
        SendNamedMessage(&reply, linked->GetHandle(), DefaultModuleStates::kSkipCheckMessage, other->GetHandle());
        if (reply.tag != ValueTag::None && reply.payload[0] != 0) return true;
    }
    if (module->lastRequestTime == kNeverTime || walk->now - module->lastRequestTime > DefaultModuleStates::kRecentRequest)
        return true;
    const RunnerState* state = module->runner.GetCurrent();
    const bool waiting = state != nullptr && state->descriptor->nameHash == DefaultModuleStates::kHandOverWaitStateId;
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
    CheckWalk walk{character->clock != nullptr ? character->clock->now : GetEntityClock()->now, true};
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
    return d.x * d.x + d.y * d.y + d.z * d.z > kCarrierNearSquared;
}

}  // namespace DefaultModuleStates

void Character::SignalRequestTarget(Character* character, uint64_t id) {
    if (!character->controlHandle.IsLive()) return;
    QueueNamedMessage(character->GetHandle(), GetGlobalMessageQueue(), id, character->controlHandle);
}
