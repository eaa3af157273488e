#pragma once

// The default module of table slot 0: it carries out the action requests (kinds 1 to 31) that
// other code posts on its character, handing each to the state that serves its kind, and
// otherwise keeps one of three default states.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class BehaviourModule0 : public BehaviourModule {
public:
    static constexpr const char* kName = "default module";
    // Other code recognises the default module as the active one by this id.
    static constexpr uint64_t kNameId = 0x613fb837405307b;
    static constexpr int32_t kStateCount = 32;
    // The state the module's update requests when the module is done.
    static constexpr int32_t kDoneState = 31;

    // Bits of moduleFlags.
    static constexpr uint8_t kRequestStateBit = 0x01;  // set and read by the kind-1 state
    static constexpr uint8_t kAdoptedTask = 0x02;      // the adopt-task state owns the running task
    static constexpr uint8_t kSwitchRequested = 0x04;  // until the next dispatch
    static constexpr uint8_t kSwitchWord = 0x08;       // bit 0 of the word RequestSwitch was given
    static constexpr uint8_t kMessageHold = 0x10;
    static constexpr uint8_t kRedispatch = 0x20;  // the next update dispatches the request again

    // Bits of the character's request flags (Character::controlFlags).
    static constexpr uint8_t kRequestPosted = 0x01;
    static constexpr uint8_t kRequestInProgress = 0x02;
    static constexpr uint8_t kExternalOverride = 0x04;
    static constexpr uint8_t kOverrideMode = 0x08;

    // The messages that set and clear the message hold.
    static constexpr uint64_t kHoldMessage = 0xfd9d994bef959f68;
    static constexpr uint64_t kReleaseMessage = 0xf962013bf68eeed0;

    // The character's posture-probe flag: bit 2 of its third status byte.
    static constexpr int32_t kPostureProbeByte = 2;
    static constexpr uint8_t kPostureProbeFlag = 0x04;
    // The posture mode of a character with no room to stand.
    static constexpr int32_t kLowPosture = 3;

    BehaviourModule0();
    ~BehaviourModule0() override = default;

    // True while any of the character's request flags bits 0 to 2 is set.
    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    // Acts once until the next dispatch: tells what waits on the request that it is being
    // switched away from, and the current task.
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    // The hold messages set or clear the hold bit; the record is never marked handled.
    void OnMessage(Character* character, NamedMessage* message) override;
    size_t GetLargestStateSize() const override;
    size_t GetLargestArgumentSize() const override { return 0; }

    // The switch request with one request word, whose bit 0 is kept as the switch word. Callers
    // call it only while the default module is the character's active module.
    static uint64_t RequestSwitch(BehaviourModule0* module, Character* character, uint64_t word);
    // Ends the request (target link released, in-progress bit and saved kind cleared, aim bytes
    // cleared), then chooses a default state.
    static void ReturnToDefault(BehaviourModule0* module, Character* character);
    static void ChooseDefaultState(BehaviourModule0* module, Character* character);
    // The live entity the request's name stands for: the data service's named record of that
    // name whose properties mark an interactive entity; null when there is none.
    static const WorldEntity* FindNamedInteractiveEntity(const Character* character);
    // States 9, 20 or 17; state 11. False without a current state.
    static bool IsInGroupStates(const BehaviourModule0* module);
    static bool IsInState11(const BehaviourModule0* module);
    // The state that serves a request kind by the dispatch table; -1 for the default choice.
    static int32_t StateOfKind(int32_t kind);
    // Dispatches the character's posted request to its state.
    static void Dispatch(BehaviourModule0* module, Character* character);
    // The state switch routines: no argument, no source position.
    static void SwitchToState(BehaviourModule0* module, int32_t state);
    static const StateDescriptor* GetStateDescriptor(int32_t state);
    // The current state's number, -1 without one.
    static int32_t GetCurrentState(const BehaviourModule0* module);
    // While the character's posture-probe flag is set: posture mode 3 while something blocks
    // the space at the character's probe point, else the posture it had before.
    static void UpdatePosture(BehaviourModule0* module, Character* character);
    // Two debug lines: the current state's name and the seconds spent in it.
    static void LogCurrentState(const BehaviourModule0* module);

    uint32_t word = 0;
    // Bits shared by the module and its states (above).
    uint8_t moduleFlags = 0;
    Transform requestTransform;
    int32_t savedPosture = 0;
    GameTime lastRequestTime = kNeverTime;
};

// Publishes a value of the default module on its value channel (called by a script native).
void PublishDefaultModuleValue(int32_t value);

class TaskNode;
// The task controller's current task when it is a Task4DBD (or derives from it), else null.
TaskNode* GetCurrentTask4DBD(const Character* character);
