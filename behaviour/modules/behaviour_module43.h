#pragma once

// Module 43: puts a character at a station, an interactive object near it that covers where its
// primary record's subject is. The module claims the station, walks the character to it, links
// the character to it, keeps a use task running while the station is in use, and aims the
// character's slot-9 component at the subject or at a target a message names. A script native
// overrides the module's shared value for a while.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/actors/object_link.h"
#include "engine/world/transform.h"

struct Station;

class BehaviourModule43 : public BehaviourModule {
public:
    static constexpr const char* kName = "station";
    // Bits of stationFlags.
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kSubjectCovered = 0x02;
    static constexpr uint8_t kAimTargetEnabled = 0x04;
    static constexpr uint8_t kAimTargetSet = 0x08;

    static constexpr uint64_t kReleaseTargetMessage = 0x5a88efc791f6ef80;
    static constexpr uint64_t kStopMessage = 0x5f8dcdf58fde240d;
    static constexpr uint64_t kAimTargetMessage = 0xd81a7ff0d4496988;
    static constexpr uint64_t kEnableAimTargetMessage = 0xe75a60d2e18c619b;
    static constexpr uint64_t kDisableAimTargetMessage = 0xea7e0e3bfc49c3b1;
    static constexpr uint64_t kValueOverrideKey = 0xb6f505844f243f5c;
    static constexpr uint64_t kUseControllerType = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kMoveControllerType = 0x2118ed24947fa80b;
    static constexpr uint64_t kStationMoveKey = 0x7e3a91c04d2b5f16;
    static constexpr float kStationSearchRadius = 30.0f;
    static constexpr float kStationMaxDistance = 30.0f;
    static constexpr float kViewScale = 10.0f;
    static constexpr float kDefaultBlendTime = 0.2f;
    static constexpr int32_t kSearchCapacity = 100;
    // A station used within this long is left to its last user.
    static constexpr GameTime kRecentUse = GameTime{1500} << 32;
    static constexpr GameTime kOverrideSpan = 0x1e00000000;  // 30 units
    static constexpr int32_t kOverridePriority = 100;
    static constexpr float kAimDefault[2] = {0.0f, 0.0f};

    BehaviourModule43();
    ~BehaviourModule43() override;

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    void OnNotification(uint64_t first, uint64_t second, uint64_t third) override;
    size_t GetLargestStateSize() const override;

    // The shared value, as the override answers it now.
    static float QueryValue();
    static float stationValue;

    static bool IsStationUsable(BehaviourModule43* module, Character* character);
    static bool FindStation(BehaviourModule43* module, Character* character);
    static WorldEntity* GetStationUser(const Station* station);
    // The station the character links to, or null.
    static Station* LinkedStation(const Character* character);
    static void KeepUseTask(BehaviourModule43* module, Character* character);
    static void EnterStationGoTo(BehaviourModule43* module);
    static void EnterStationUse(BehaviourModule43* module);
    static void EnterStationAimSubject(BehaviourModule43* module);
    static void EnterStationAimTarget(BehaviourModule43* module);
    static const StateDescriptor kGoTo;
    static const StateDescriptor kUse;
    static const StateDescriptor kAimSubject;
    static const StateDescriptor kAimTarget;

    // Messages forwarded to the current state (every message the module takes).
    uint32_t forwardedMessages = 0;
    Vec4 targetPoint{};
    Vec4 targetExtra{};
    ObjectLink heldTarget{};
    int32_t stationId = -1;
    uint8_t stationFlags = 0;
};
