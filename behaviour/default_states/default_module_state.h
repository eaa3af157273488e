#pragma once

// What every state of the default module shares: the state base, whose owner is the module
// and whose character is the module's, and the steps the states take on the character's
// tasks and controllers. Each state lives in a source of its own and files itself under its
// number (DefaultStateRegistration).

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module0.h"
#include "behaviour/default_module_states.h"
#include "engine/core/game_time.h"
#include "engine/tick/state_runner.h"
#include "engine/world/transform.h"

class Character;
class CharacterComponent19;
class TaskNode;
struct ControllerRequest;
struct EntityHandle;

namespace DefaultModuleStates {

// The states that other states switch to.
constexpr int32_t kDefaultState = 0, kMoveState = 9, kInteractionPointState = 18, kApproachState = 21,
                  kHandOverState = 23, kSeatState = 29;

// The controllers the states ask for, and the slots they ask in.
constexpr uint64_t kWalkController = 0x176112caa3b9e8c;
constexpr uint64_t kActionController = 0x23dfcc0b7c7bb7dd;
constexpr int32_t kLocomotionSlot = 1;
constexpr int32_t kActionSlot = 2;

TaskNode* CurrentTask(const Character* character);
bool IsRunning(const TaskNode* task);
// The current task is of the type and not over.
bool RunsTask(const Character* character, uint64_t typeId);
// The use point component of slot 19, or null.
CharacterComponent19* UsePointComponent(const Character* character);
void AbortAll(Character* character);
bool Push(Character* character, int32_t mode, uint64_t typeId, const void* params, size_t size);

template <typename Params>
bool PushTask(Character* character, const Params& params, int32_t mode = 1) {
    return Push(character, mode, Params::kTypeId, &params, sizeof(params));
}

// Activates the controller in both banks of the slot when the character accepts it.
void ActivateController(Character* character, int32_t slot, uint64_t type);
void ActivateNavAgentController(Character* character);
bool HasAimByte(const Character* character);
// The aim-target mode of the request: its aim position, else its live aim entity, else none,
// with the point or handle as the controller's parameters.
ControllerRequest AimRequest(const Character* character);
// Keeps a Task718D running, aimed as the request says.
void KeepAimTask(Character* character);
// The exits of the states that moved the character: their tasks end, the locomotion
// controller goes back to the default and the module-update bit is set.
void EndMoveStateTasks(Character* character);
// The move states of a request also give the pose scalar back, keep where the character
// stopped and drop the override id the move set.
void EndMoveRequestState(Character* character);
// The exits of the point states: their tasks end, the module-update bit is set and the
// controller slots go on applying or stop, as `applyFlag` says.
void EndPointStateTasks(Character* character, bool applyFlag);
// The near-destination bit follows whether the character stands within kArrivalRadius of
// the destination.
constexpr float kArrivalRadius = 1.0f;
void MarkArrival(Character* character, const Vec4& destination);
// The character's flag that its request was served; the request states set it as they say.
void MarkRequestServed(Character* character);
// What the default states answer: the module goes on under an external override, or while a
// request is in progress under the message hold.
bool DefaultAnswer(const BehaviourModule0* module, const Character* character);

// Every state object starts with this header; the module is its owner, the character the
// module's. A state answers true to the idle query while the module may go on.
class DefaultModuleState : public RunnerState {
public:
    bool IsIdle() const override { return true; }

protected:
    using Module = BehaviourModule0;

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

// As PushedTaskState, but the state stays while any task runs and is not over.
template <uint64_t TypeId>
class PushedAnyTaskState : public PushedTaskState<TypeId> {
public:
    bool Tick() override {
        if (IsRunning(CurrentTask(this->GetCharacter()))) return true;
        this->EndRequest();
        return false;
    }
};

}  // namespace DefaultModuleStates
