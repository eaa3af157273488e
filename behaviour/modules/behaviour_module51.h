#pragma once

// Module 51: while the character's request names a target that is still alive, it engages
// that target: an engaging set-up (navigation mode 4, the three overrides, a controller in slot
// 1, a target request on the distinguished character), an engage task kept running with the id
// the event tracker stored, and equipment chosen from the request and two elapsed times. It
// runs no state of its own.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class Character;
struct TargetLimits;

class BehaviourModule51 : public BehaviourModule {
public:
    static constexpr const char* kName = "engage request";
    static constexpr const char* kStateText = "engaging";
    static constexpr const char* kTrackedStateText = "engaging tracked";
    // Bits of moduleFlags.
    static constexpr uint8_t kTrackedIdTaken = 0x01;
    static constexpr uint8_t kStopRequested = 0x02;
    // Bits the module sets in the character's flag bytes.
    static constexpr uint8_t kEngagingFlag = 0x80;     // engagementFlags
    static constexpr uint8_t kPointHoldingBit = 0x04;  // pointHoldingFlags
    static constexpr uint64_t kController = 0xa1b073aa819d8bc9;
    static constexpr uint64_t kEngageTask = 0xd8285c5e62d1e3ca;
    static constexpr uint8_t kPreferUsable = 0x04;  // bit of the payload's options
    static constexpr int32_t kEquipPlayMode = 3;
    static constexpr GameTime kTrackerQuiet = 0xc4e00000000;    // 3150 s
    static constexpr GameTime kItemSettled = 0x2d000000000;     // 720 s
    static constexpr GameTime kTargetDuration = 0x25800000000;  // 600 s
    static constexpr int32_t kTargetPriority = 5;
    static constexpr float kControllerSeconds = 0.5f;
    static const TargetLimits kTargetWeights;

    BehaviourModule51() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    // The second boolean override: the same test.
    bool PermitsAction() override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    const char* GetStateName() const override;

    static bool HasLiveRequestTarget(const Character* character);
    static void UpdateEquipment(Character* character);
    // Steps 4 to 6 of the update: the engage task gets the tracker's id, in place or anew.
    void RefreshTask(Character* character);
    static void ReevaluateSelection(Character* character);

    uint8_t moduleFlags = 0;
};
