#pragma once

// Module 18: a character whose definition asks for it gets one short task toward the point of
// its secondary knowledge record, announced when the module starts and when the task is over,
// and then waits out a cooldown before it may run again.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class Character;
struct StateDescriptor;

class BehaviourModule18 : public BehaviourModule {
public:
    static constexpr const char* kName = "secondary point task";
    static constexpr uint64_t kStartEvent = 0x383700e109bc0e81;
    static constexpr uint64_t kDoneEvent = 0x4d630a6d10921aed;
    static constexpr uint64_t kTaskType = 0xfc99cc6c4987f4f0;
    static constexpr uint8_t kTaskFlags = 0x05;
    static constexpr int32_t kTaskMode = 2;
    // Without a behaviour settings record the cooldown is this many seconds.
    static constexpr float kDefaultCooldownSeconds = 60.0f;
    // How long an interrupted task leaves the character facing its default way.
    static constexpr GameTime kFaceDefaultDuration = GameTime{2} << 32;

    BehaviourModule18() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kTaskState;
    bool WantsActivation(const Character* character) const;
    // The cooldown in clock units: the settings record's seconds, else the module's own.
    static GameTime GetCooldown(const Character* character);

    GameTime lastEndStamp = kNeverTime;
    uint8_t stopRequested = 0;
};
