#pragma once

// Module 59: keeps acting on the character's aim target. It has no states: its keep-running
// test keeps a Task718D going against the aim transform or the aim entity while the aim flag
// is set, cancels the task while it is clear, and notes when the character is back at its
// saved transform. It holds an aim controller in slot 1 from its activation.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class Character;

class BehaviourModule59 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule59";
    // The aim controller: the first when bit 1 of the entity flags is set.
    static constexpr uint64_t kFlaggedAimController = 0xa1b073aa819d8bc9;
    static constexpr uint64_t kAimController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint8_t kAimControllerFlag = 0x02;
    // The message that stops the running task when the module is asked to give way.
    static constexpr uint64_t kStopTaskMessage = 0x5f8dcdf58fde240d;
    // How long the controller and the facing request hold.
    static constexpr float kHoldSeconds = 1.0f;

    BehaviourModule59() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    void End(Character* character) override;

    // Sets the at-saved-transform flag when the character is back at its saved transform.
    static bool MarkAtSavedTransform(Character* character);

    uint8_t stopRequested = 0;
};
