#pragma once

// Module 31: keeps a character engaged with the entity its event tracker follows, in step
// with its group. It holds its ground with a busy task, turns to the tracked entity's
// controller, walks to a point near its linked object and acts there, or keeps the link with
// the distinguished character while that character's item is in its hands. When its
// conditions lapse it winds down: it lets go of a second item, finishes facing or walks back.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class Character;
struct StateDescriptor;

class BehaviourModule31 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule31";
    // Bits of flags31.
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kWindDownHolding = 0x02;   // mode 2: the second item is let go first
    static constexpr uint8_t kWindDownWalkBack = 0x04;  // mode 4
    static constexpr uint8_t kWindDownFacing = 0x08;    // mode 8
    static constexpr uint8_t kWalkBackIssued = 0x10;
    static constexpr uint8_t kActivationClears = 0x1f;

    // Group roles: engaging, the first hold, and knowing of the tracked entity.
    static constexpr uint64_t kRoleEngage = 0x150d50340ed615b9;
    static constexpr uint64_t kRoleHold = 0x4f8b891466d52a93;
    static constexpr uint64_t kRoleKnows = 0x685cb05372a4a120;
    // The active module that lets a candidate engage without its own condition.
    static constexpr uint64_t kPassingModuleId = 0xf7ca8952742d0638;
    static constexpr uint16_t kRestrictedProfileFlag = 0x800;
    static constexpr uint64_t kApproachController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kLinkedTagA = 0x1999418517f28100;
    static constexpr uint64_t kLinkedTagB = 0x15a477e9f9a165ad;
    static constexpr uint64_t kNoLinkItemFlags = (uint64_t{1} << 55) | (uint64_t{1} << 10);
    static constexpr uint8_t kUnlinkableItemKind = 18;

    static constexpr GameTime kRestartWindow = GameTime{600} << 32;
    static constexpr GameTime kFreshKnowledge = GameTime{300} << 32;
    static constexpr GameTime kZoneSettle = GameTime{150} << 32;
    static constexpr GameTime kHoldRoleSpan = GameTime{1500} << 32;
    static constexpr GameTime kApproachStartWindow = GameTime{300} << 32;
    static constexpr GameTime kActionSpan = GameTime{600} << 32;
    // Seconds an engagement lasts before it counts as lapsed.
    static constexpr float kEngagementLimitSeconds = 1800.0f;
    static constexpr int32_t kNavAgentMode = 12;

    // The four states in descriptor order.
    static constexpr int32_t kHoldState = 0;
    static constexpr int32_t kPlayerLinkState = 1;
    static constexpr int32_t kFaceState = 2;
    static constexpr int32_t kApproachState = 3;

    BehaviourModule31() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    bool Update(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;
    const char* GetStateName() const override;

    static const StateDescriptor* GetStateDescriptor(int32_t state);
    static void EnterHoldState(BehaviourModule31* module);
    static void EnterPlayerLinkState(BehaviourModule31* module);
    static void EnterFaceState(BehaviourModule31* module);
    static void EnterApproachState(BehaviourModule31* module);
    bool InState(int32_t state) const;

    // The character holds the knowing role and a member of its group knows of the tracked
    // knowledge record's subject.
    static bool GroupKnowsTrackedEntity(const Character* character);
    // How many other members of the character's group engage its tracked entity: with the
    // entity's item in their second hand, or running a hold task. 0 when the entity is gone.
    static uint32_t CountGroupMembersEngaging(const Character* character);

    // The distinguished character's handle, and its item's when this character holds it.
    struct PlayerLink {
        EntityHandle player;
        EntityHandle item;
        uint8_t linkFlag = 0;
    };
    static bool FindPlayerLink(const Character* character, PlayerLink* out);
    static bool CanStartPlayerLink(const Character* character);
    static bool HasFreshTrackedKnowledge(const Character* character);
    bool IsEngagementHeld(const Character* character) const;
    // True: stop now. Otherwise the wind-down mode to run is recorded.
    bool DecideWindDown(Character* character);
    // The character stands where both of component A's location keys say it belongs.
    static bool IsBackAtLocation(const Character* character);
    // The hold state's tick.
    static bool HoldTick(BehaviourModule31* module);
    // The approach state's walk to a point near the character's linked object; false when
    // there is no object of kind 11 to walk to.
    static bool StartApproach(Character* character);

    GameTime engageStart = kNeverTime;
    uint8_t flags31 = 0;
};
