#pragma once

// Module 21: while the character's group wants it in the point role, it takes the role, marks
// itself with a property, walks to a free interaction point of kind 73 looking at the first
// member with an active status, then watches that member for a while.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class Character;
struct StateDescriptor;

class BehaviourModule21 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule21";
    static constexpr uint64_t kRole = 0xbec56a70b44ecd76;
    static constexpr uint64_t kMarkProperty = 0xd871ca185b6d6e88;
    static constexpr uint64_t kLookController = 0x91dad8e488ad7ddd;
    static constexpr uint64_t kMoveType = 0x5a1d2c3b4e6f2121;
    static constexpr int32_t kPointKind = 73;
    static constexpr float kMoveSpeed = 1.0f;
    static constexpr float kLookSeconds = 1.0f;
    static constexpr float kWatchSeconds = 20.0f;

    BehaviourModule21() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    // The second boolean override: the activation rule without the action lock.
    bool PermitsAction() override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kGoToPointState;
    static const StateDescriptor kWatchState;
    static bool EnterGoToPointState(BehaviourModule21* module);
    static bool EnterWatchState(BehaviourModule21* module);
    // The character has a group that wants it in the role.
    static bool IsRoleWanted(const Character* character);

    uint8_t stopRequested = 0;
};
