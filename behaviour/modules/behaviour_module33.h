#pragma once

// Module 33: keeps a variant-D character busy while the distinguished character is about and
// characters of the watched type stand related to it. Every keep-running test measures the
// hostiles around both, picks a partner among them, and by its time gates runs a task against
// the event tracker's second target or takes a spot near the distinguished character;
// otherwise the character uses kind-35 points and walks to points, retargeting among kind 36.

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

class Character;
struct StateDescriptor;

class BehaviourModule33 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule33";
    static constexpr uint64_t kWatchedType = 0xe6cf291765a9791e;
    static constexpr uint64_t kLinkedItem = 0xcb7e4696d38d13e3;
    static constexpr uint64_t kStandAsideKey = 0xd99e026ed62e5812;
    static constexpr uint64_t kHoldingTag = 0xa6f86b1f6f5c1e33;
    static constexpr uint64_t kSpawnLinkedMessage = 0x8e3b93d00a87fbfb;
    static constexpr uint64_t kDropLinkedMessage = 0x737ae6f22af6327b;
    static constexpr uint64_t kTaskParameterKey = 0x102e794c13240795;
    static constexpr uint64_t kTaskParameterValue = 0x53a65d33b2155cd8;
    static constexpr uint64_t kSpotKind = 0x75dd7df82f6fa0b8;
    static constexpr uint64_t kSpecialSpot = 0xaa7ab7b98990d0cc;
    static constexpr uint64_t kMarkerRecord = 0x7e1435dbcb04c6d4;
    static constexpr uint64_t kPointController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kSpotController = 0xc92e387fc4a96e1d;
    static constexpr int32_t kUsePointKind = 35;
    static constexpr int32_t kMovePointKind = 36;
    static constexpr int32_t kControllerSlot = 6;
    static constexpr int32_t kNavAgentMode = 2;
    static constexpr GameTime kTrackerLimit = 0x8ac00000000;       // 2220 s
    static constexpr GameTime kSpotUseGap = 0x12c00000000;         // 300 s
    static constexpr GameTime kTargetTaskGap = 0x9600000000;       // 150 s
    static constexpr GameTime kPartnerReadyAge = 0x38400000000;    // 900 s
    static constexpr GameTime kQuietSince = 0x5dc00000000;         // 1500 s
    static constexpr GameTime kKnownFor = 0x5a00000000;            // 90 s
    static constexpr GameTime kRecentEngineEvent = 0x30c00000000;  // 780 s
    static constexpr GameTime kActivityPause = 0x1c200000000;      // 450 s
    static constexpr float kPartnerValue = 18.5f;
    static constexpr float kPartnerSecondValue = 0.15f;
    // Room of the spot choice: the registered objects it looks at, its candidates and threats.
    static constexpr int32_t kCollectedCapacity = 256;
    static constexpr int32_t kCandidateCapacity = 64;
    static constexpr int32_t kThreatCapacity = 32;

    // The four states in descriptor order.
    static constexpr int32_t kUsePointState = 0;
    static constexpr int32_t kMoveToPointState = 1;
    static constexpr int32_t kPlayerSpotState = 2;
    static constexpr int32_t kTargetTaskState = 3;

    BehaviourModule33() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor* GetStateDescriptor(int32_t state);
    static void SwitchToState(BehaviourModule33* module, int32_t state);
    bool InState(int32_t state) const;

    static bool IsEligible(const Character* character);
    static int32_t GetPointKind(uint8_t roleIndex) { return kUsePointKind + roleIndex; }
    // The current state's name and the text in one shared buffer.
    const char* GetDebugText(const char* text) const;
    bool HoldsLinkedItem() const;
    void UpdateAnimationKey(Character* character) const;
    // 0: stop; 1: the evaluation switched the state itself; 2: the state decides.
    int32_t Evaluate(Character* character);
    void PickPartner();
    bool ShouldStartTargetTask() const;
    // The best spot's use location, position and object id; `previous` is not charged its cost.
    void ChooseSpot(LocationRef* outLocation, Vec4* outPosition, uint64_t* outId, const Vec4& previous) const;

    GameTime shortestKnowledgeAge = 0;
    GameTime targetTaskEnd = 0;
    GameTime spotUseEnd = 0;
    Vec4 hostileNearestPlayer{};
    EntityHandle marker;
    int32_t partnerCursor = 0;
    int32_t hostileCount = 0;
    int32_t awareCount = 0;
    float nearestHostile = FLT_MAX;
    float nearestHostileTargeting = FLT_MAX;
    float nearestHostileToPlayer = FLT_MAX;
    float secondNearestHostile = FLT_MAX;
    float secondNearestHostileToPlayer = FLT_MAX;
    float playerDistance = 0.0f;
    uint8_t navigationFlag = 0;
    uint8_t flags33 = 0;  // bit 0: stop requested
};
