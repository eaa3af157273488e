#pragma once

// Module 40: gets a character out of the way of the entity the distinguished character rides
// or is attached to. It runs while the character stands in a cone ahead of that entity's
// horizontal motion, nearer than a distance that grows with its speed and not too far above
// it, and walks the character to a free point of kind 59 meanwhile.

#include <cstdint>

#include "behaviour/behaviour_module.h"

class BehaviourModule40 : public BehaviourModule {
public:
    // The module's name text; its hash is the module's id unless the module sets its own.
    static constexpr const char* kName = "evade host path";
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kMoving = 0x02;  // the evade state has handed out its move
    static constexpr int32_t kPointKind = 59;
    static constexpr int32_t kControllerSlot = 6;
    static constexpr uint64_t kTargetKey = 0x5eb889a73f8bfbd4;
    static constexpr uint64_t kControllerType = 0x176112caa3b9e8c;
    static constexpr float kMoveSpeed = 1.0f;
    static const StateDescriptor kEvadeState;

    BehaviourModule40() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    // Keeps running until asked to give way, while the host entity exists and the evade
    // state goes on.
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    // The owner stands in the host entity's path: inside the cone ahead of its horizontal
    // motion, nearer than max(minimum distance, look-ahead time x speed), and not above it by
    // more than the height limit.
    static bool IsInPathOfHost(const BehaviourModule40* module);
    static void SwitchToEvade(BehaviourModule40* module);
    // The evade state's tick: false when the character is out of the path after its move, or
    // when there is no host or no free point.
    static bool EvadeTick(BehaviourModule40* module);

    uint8_t moduleFlags = 0;
};
