#pragma once

// Module 27: a character with an assigned area and a known target outside it holds posts at
// interaction points of kinds 53 and 54 and moves between them. Each keep-running test also
// looks after the area: the target area is dropped once reached or full, and after the
// character has stayed inside long enough, it picks for its area's characters a better area
// towards the target and gives it to up to the settings' number of them.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/transform.h"
#include "navigation/area_pool.h"

class Character;
struct StateDescriptor;

class BehaviourModule27 : public BehaviourModule {
public:
    static constexpr const char* kName = "area posts";
    static constexpr uint64_t kMoveController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kGroupRole = 0xb17838de607d694;
    static constexpr int32_t kPostKind = 53;
    static constexpr int32_t kAlternatePostKind = 54;
    static constexpr int32_t kGatherCapacity = 32;
    static constexpr int32_t kRepeatLimit = 5;
    static constexpr GameTime kOutsideHold = 0x4b000000000;  // 1200 s
    static constexpr GameTime kMemoryTime = 0xbb800000000;   // 3000 s
    static constexpr float kUnitFactor = 1.0f;
    static constexpr float kControllerSeconds = 1.0f;
    static constexpr float kMemoryRadius = 2.0f;
    // The area choice: the starting best distance, the least squared length a direction is
    // normalised from (else the fallback), how much of the way towards the target an area
    // must lie, the product above which it counts as beyond the target, and the radius within
    // which its point must lie on the navigation data.
    static constexpr float kInitialDistance = 1.0e9f;
    static constexpr float kEpsilon = 1.0e-6f;
    static constexpr Vec4 kFallbackDirection{0.0f, 0.0f, 1.0f, 0.0f};
    static constexpr float kDirectionMin = 0.5f;
    static constexpr float kBeyond = 0.0f;
    static constexpr float kProjectionRadius = 2.0f;

    BehaviourModule27() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kUsePointState;
    static const StateDescriptor kMoveToPointState;
    static const StateDescriptor kMoveToAlternatePointState;

    static bool IsEligible(const Character* character);
    static void UpdateModeCode(Character* character);
    static bool IsInsideArea(const Character* character);
    void ChooseNextState(Character* character);
    // Drops a reached or full target area; after the settle time picks a better area for the
    // characters of the own area.
    void AreaUpkeep(Character* character);
    // The nearest qualifying area to the character's own towards its target, with room for n
    // more; the empty handle when none qualifies.
    AreaHandle ChooseArea(Character* character, int32_t n) const;
    // The post text with where the character stands, cut to 64 characters.
    const char* GetDebugText(Character* character);
    void SwitchTo(const StateDescriptor* state);
    GameTime Now() const;

    uint8_t stopRequested = 0;
    GameTime outsideStamp = 0;
    char debugText[64] = {};
};
