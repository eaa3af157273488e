#pragma once

// Module 22: a character whose definition lets it roam takes the group's roam role, tells those
// around it, then goes from one free interaction point of kind 3 to the next: it claims a
// point, walks there, remembers the place once it is inside the point's zone and picks another;
// while it holds a point it cannot use yet it keeps an item action going for a while. It keeps
// the character's mode code at 2 or 3 by simple rules.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"

class Character;
struct StateDescriptor;

class BehaviourModule22 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule22";
    static constexpr uint64_t kRole = 0xbfcc16f617e9ac23;
    static constexpr uint64_t kRoamEvent = 0xe12373fb1f67625b;
    static constexpr uint64_t kMoveController = 0x2118ed24947fa80b;
    static constexpr uint64_t kStandingKey = 0x3654bdcbc20b9e9a;
    static constexpr uint64_t kMovingKey = 0x5eb889a73f8bfbd4;
    static constexpr int32_t kPointKind = 3;
    static constexpr uint8_t kStopRequested = 0x01;
    // How recently the character must have been active to start (seconds).
    static constexpr float kActivityLimitSeconds = 60.0f;
    // The move goal counts as the point within this squared distance; the zone test's margin;
    // the place remembered around a reached point, for 3000 s.
    static constexpr float kGoalNearSq = 1.0f;
    static constexpr float kZoneMargin = 0.5f;
    static constexpr float kRememberRadius = 2.0f;
    static constexpr float kRememberSeconds = 3000.0f;
    // The item action is kept going this long from its first start, and until the zone stamp
    // is this old.
    static constexpr float kUseWindowSeconds = 450.0f;
    static constexpr float kZoneSettleSeconds = 150.0f;
    static constexpr float kMoveOption = 1.0f;

    BehaviourModule22() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    // The second boolean override: the basic condition alone.
    bool PermitsAction() override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kRoamState;
    static bool EnterRoamState(BehaviourModule22* module);
    // A primary knowledge record, a definition that allows roaming, no restriction of kinds.
    static bool MeetsBasicCondition(const Character* character);

    uint8_t flags = 0;
};
