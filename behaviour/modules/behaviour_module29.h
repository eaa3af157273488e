#pragma once

// Module 29: a character with somewhere worth going (the entity it is sent to, its assigned
// area, or its primary record's subject) first waits at a free interaction point of kind 3;
// once its coordinator grants it the move role it walks to the destination, and the module
// ends when that walk is over. It runs only while module slot 30 is enabled.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/world/transform.h"

class Character;
struct StateDescriptor;

class BehaviourModule29 : public BehaviourModule {
public:
    static constexpr const char* kName = "destination move";
    static constexpr uint64_t kMoveRole = 0x21b06238fc4153dd;
    static constexpr uint64_t kMoveController = 0x2118ed24947fa80b;
    static constexpr int32_t kPointKind = 3;
    static constexpr int32_t kRequiredSlot = 30;
    // The role gate waits this long after the character's role stamp: 900 s.
    static constexpr GameTime kRoleWait = 0x38400000000;
    // The activation and keep-running factors of the radius within which the character is
    // there already (metres times its area radius value).
    static constexpr float kActivateFactor = 1.0f;
    static constexpr float kContinueFactor = 0.5f;
    static constexpr float kRadius = 4.0f;
    static constexpr float kProjectionRadius = 2.0f;
    static constexpr float kMoveSeconds = 1.0f;

    BehaviourModule29() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kGoToPointState;
    static const StateDescriptor kDestinationMoveState;
    static bool EnterGoToPointState(BehaviourModule29* module);
    static bool EnterDestinationMoveState(BehaviourModule29* module);

    static bool IsWorthMoving(Character* character, float factor);
    // Where the character is to go; false when it has nowhere.
    static bool ComputeDestination(Character* character, Vec4* out);

    uint8_t stopRequested = 0;
};
