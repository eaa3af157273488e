#pragma once

// Module 39: reacts to a fresh local target point. When the point is fresh and a mark is
// recent it announces the reaction as the character's event and hands one reaction task with
// the point to the character's task controller, and stays active while that task runs. It has
// no states of its own.

#include <cstdint>

#include "behaviour/behaviour_module.h"

class BehaviourModule39 : public BehaviourModule {
public:
    static constexpr const char* kName = "local target reaction";
    static constexpr uint64_t kReactionEvent = 0x6e7246451da5d922;
    static constexpr int32_t kControllerSlot = 6;
    static constexpr uint8_t kStopRequested = 0x01;  // moduleFlags

    BehaviourModule39() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    // False once a switch was requested; otherwise true while the reaction task runs.
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;

    // Whether the character could run the reaction now: ready, with a fresh local target.
    static bool CanRun(const Character* character);

    uint8_t moduleFlags = 0;
};
