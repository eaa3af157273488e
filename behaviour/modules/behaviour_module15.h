#pragma once

// Module 15: a character takes the group's positioning role and moves into position: to one
// free interaction point of kind 62 after another, and when those are used up to one of kind
// 61. The group is told once per 1500 s; when the module ends with a reacting primary record
// it says so and the role is given up. It keeps the character's mode code at 3 or 2.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "options/player_record80.h"

class Character;
struct StateDescriptor;

class BehaviourModule15 : public BehaviourModule {
public:
    static constexpr const char* kName = "positioning role";
    static constexpr uint64_t kPositionRoleKey = 0xbeba0bd0cbfa9676;
    static constexpr uint64_t kAnnounceEvent = 0xd7f49cbe2211c3f6;
    static constexpr uint64_t kReactingEndEvent = 0x79b3c1dc69f7ef64;
    static constexpr uint64_t kMoveController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kMoveTask = 0x69b1b89781fdbb98;
    static constexpr int32_t kFirstKind = 62;
    static constexpr int32_t kLastKind = 61;
    static constexpr int32_t kNoKind = -1;
    // Bits of moduleFlags.
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kPlayerRecordValid = 0x02;
    static constexpr uint32_t kRecordRan = 0x02;              // bit 1 of the behaviour record's flag byte
    static constexpr GameTime kFreshSpan = 0x25800000000;     // 600 s
    static constexpr GameTime kAnnounceSpan = 0x5dc00000000;  // 1500 s
    // The move's arrival value at a point of a kind other than 0 while the character stands
    // at its point, and the move's two values otherwise.
    static constexpr float kPointStanceArrival = 0.5f;
    static constexpr float kDefaultArrival = 1.0f;
    static constexpr float kDefaultSecond = 1.0f;

    BehaviourModule15() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kPositionState;
    static bool RoleTest(const Character* character);
    static void UpdateModeCode(Character* character);
    // The activation delay in clock units: the tier's seconds scaled by the shared settings.
    static GameTime GetActivationDelay();

    FocusTransform playerRecordValue{};
    uint8_t moduleFlags = 0;
};
