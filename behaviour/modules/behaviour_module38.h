#pragma once

// Module 38: engages the character's primary knowledge subject from interaction points. While
// active it keeps a repeated action task running, walks the character to a free point of a
// kind chosen from what it knows of the subject, holds position when no better point exists,
// and asks the held-item component for an item action when its facing drifts from its aim. It
// holds its key in the character's coordinator meanwhile; its activation consults the keys
// other members hold. It has one state, PointEngage.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

struct StateDescriptor;
struct Vec4;

class BehaviourModule38 : public BehaviourModule {
public:
    static constexpr const char* kName = "point engage";
    static constexpr uint64_t kEngageKey = 0xede8325a54e8be3b;
    // Keys other modules and the coordinator give out: the covering member's, the engaging
    // member's, and the one that lets a member engage on an unconfirmed record.
    static constexpr uint64_t kCoverKey = 0xcefe7301d3f21707;
    static constexpr uint64_t kEngagingKey = 0x150d50340ed615b9;
    static constexpr uint64_t kConfirmKey = 0xbeba0bd0cbfa9676;
    // The module whose characters engage whenever the distinguished character's group asks.
    static constexpr uint64_t kGroupFollowModule = 0xd423ff3894269001;
    // A subject of this kind is engaged only by characters with feature B.
    static constexpr uint64_t kFeatureSubjectType = 0x9ac5fba6ad7337b9;
    static constexpr uint64_t kSlotOneController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kPointMoveController = 0x2118ed24947fa80b;
    static constexpr int32_t kControllerSlot = 6;
    static constexpr int32_t kAlignPointKind = 15;
    static constexpr int32_t kRepeatLimit = 5;

    static constexpr GameTime kEngageWindow = GameTime{600} << 32;
    static constexpr GameTime kRegionWindow = GameTime{150} << 32;
    static constexpr GameTime kSeenAgeLimit = GameTime{1500} << 32;
    static constexpr GameTime kEngageStampWindow = GameTime{1500} << 32;
    static constexpr GameTime kFlaggedSubjectWindow = GameTime{2400} << 32;
    static constexpr GameTime kHoldTime = GameTime{3000} << 32;
    static constexpr GameTime kItemActionWait = GameTime{600} << 32;

    static constexpr float kPointAlignCos = 0.7f;
    static constexpr float kTinyLengthSq = 1e-6f;
    static constexpr float kPointHoldRadius = 1.0f;
    static constexpr float kSamePointDistance = 1.0f;
    static constexpr float kItemActionRange = 20.0f;
    static constexpr float kItemActionDot = 0.9f;
    static constexpr float kDefaultBlendTime = 0.2f;

    BehaviourModule38() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static void EnterPointEngage(BehaviourModule38* module);
    // The shared condition of the update and the activation test.
    static bool IsEngageable(BehaviourModule38* module, Character* character, bool pointAligned);
    // The unit direction from `from` to `to`; the default direction when they nearly meet.
    static Vec4 DirectionTo(const Vec4& from, const Vec4& to);

    // The developer switch that makes every character count as combat ready.
    static uint8_t forceEngage;

    static const StateDescriptor kPointEngageState;

    uint8_t stopRequested = 0;
    uint8_t pointAligned = 0;
    GameTime activeSince = 0;
};
