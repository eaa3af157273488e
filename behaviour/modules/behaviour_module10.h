#pragma once

// Module 10: a variant-E character that knows about the player character, without having it
// in sight, reacts to it: after a delay that its group's size sets it acts toward a point just
// in front of itself, then, when the player still rates above zero and its entry says so, goes
// to where the player was known when the module started. Each end starts a cooldown that keeps
// the module from starting again for 37.5 s.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class BehaviourModule10 : public BehaviourModule {
public:
    static constexpr const char* kName = "player reaction";
    static constexpr uint64_t kStartedMessage = 0xbc1855c2cd88e386;
    static constexpr uint8_t kStopRequested = 0x01;
    // Bit 0 of the variant's activity flags: it acted toward the player.
    static constexpr uint8_t kActedFlag = 0x01;
    static constexpr int32_t kKnownKind = 2;
    static constexpr uint64_t kActOptionWord = 2048;
    // The point it acts toward, in its own frame, and the cone and speed that let it react.
    static constexpr Vec4 kLocalActPoint{0.0f, 0.0f, 1.0f, 0.0f};
    static constexpr float kConeThreshold = 0.5f;
    static constexpr float kSpeedLimit = 2.0f;

    static const StateDescriptor kDelayState;
    static const StateDescriptor kApproachState;

    BehaviourModule10() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    // False once asked to stop or with an item in hand; else the state's answer.
    bool Update(Character* character) override;
    // The end starts the cooldown.
    void End(Character* character) override { StartCooldown(character); }
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    void StartCooldown(Character* character);
    void RequestStop() { moduleFlags |= kStopRequested; }
    void EnterDelayState();
    void EnterApproachState();

    uint8_t moduleFlags = 0;
    EntityHandle playerHandle;
    Vec4 playerPosition{};
};
