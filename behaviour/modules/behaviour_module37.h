#pragma once

// Module 37: one member of a group holds the role point role. While the group grants it the
// role, the module draws the character's item and walks it to a free interaction point of kind
// 50, 51 or 52, keeping it there; when no point can be found it holds further point use off
// for 600 s. Every keep-running test takes the role again and refreshes the mode code.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class Character;
struct StateDescriptor;

class BehaviourModule37 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule37";
    static constexpr uint64_t kRole = 0x21b06238fc4153dd;
    static constexpr uint64_t kAnnounceEvent = 0x65de00b385eb7a7e;
    static constexpr uint64_t kPointController = 0x2118ed24947fa80b;
    static constexpr int32_t kIdlePointKind = 50;
    static constexpr int32_t kBusyPointKind = 51;
    static constexpr int32_t kRetryPointKind = 52;
    static constexpr int32_t kControllerSlot = 6;
    static constexpr GameTime kHoldOff = 0x25800000000;  // 600 s
    static constexpr float kMoveSpeed = 1.0f;

    BehaviourModule37() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kUsePointState;
    static void SwitchToUsePoint(BehaviourModule37* module);
    static bool CanHoldRole(const Character* character);
    static void UpdateModeCode(Character* character);
    // The state's tick: whether the state goes on.
    static bool UsePointTick(Character* character, uint8_t* taskPushed, uint8_t* retried);

    uint8_t stopRequested = 0;
};
