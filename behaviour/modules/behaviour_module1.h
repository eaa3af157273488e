#pragma once

// Module 1: while its wait flag is set, a variant-E character with empty hands waits where it
// is for a random time of one to two base waits; the wait's end clears the flag.

#include <cstdint>

#include "behaviour/behaviour_module.h"

class BehaviourModule1 : public BehaviourModule {
public:
    static constexpr const char* kName = "wait";
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr float kBaseWaitSeconds = 5.0f;
    static const StateDescriptor kWaitState;

    BehaviourModule1() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    // The wait state's answer: it goes on while the flag is set and the wait lasts; a switch
    // request does not cut the wait short.
    bool Update(Character* character) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    size_t GetLargestStateSize() const override;

    void EnterWaitState();
    void RequestStop() { moduleFlags |= kStopRequested; }
    float GetTimeFactor() const;
    // How long the current wait lasts, in clock units; 0 outside the wait.
    GameTime GetWaitDuration() const;

    uint8_t moduleFlags = 0;
    GameTime stateEnteredAt = 0;  // on the owner's clock
};
