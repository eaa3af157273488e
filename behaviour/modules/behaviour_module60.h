#pragma once

// Module 60: a herd animal. While its herd record is active it grazes (following the herd,
// deciding, playing idle animations, wandering inside its region), flees with the herd from
// the distinguished character or a herd-level threat, and walks the herd's route while the
// herd holds it. It steers through the herd simulation's terms and smooths its heading with a
// spring; the herd simulation reads back the state code and probe results it writes.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/animation/animation_player.h"
#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class Character;
struct HerdMemberRecord;
struct HerdTuning;
struct LocationRef;
struct Region;
struct StateDescriptor;

class BehaviourModule60 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule60";
    static constexpr uint64_t kAlarmMessage = 0x371418d372896c1a;
    static constexpr uint64_t kCalmMessage = 0xc7277ea4964ee1f6;
    static constexpr uint64_t kArrivedMessage = 0x47d3a968ebcebdb6;
    static constexpr uint64_t kGrazeEntryState = 0xfd0cf385070d5261;
    static constexpr uint64_t kIdleAnimationA = 0xa96428e86a4370a4;
    static constexpr uint64_t kIdleAnimationB = 0x5d28d54b18b2faf;
    static constexpr uint64_t kEndAnimationA = 0xfe9a381b02352c08;
    static constexpr uint64_t kEndAnimationB = 0x28874edbe610815;
    static constexpr uint64_t kGaitKey = 0xcc1d9dbd1fa71393;
    static constexpr GameTime kRouteStampOnEntry = -0x12c00000000;  // -300 s

    // Graze sub-states.
    static constexpr int32_t kFollowHerd = 0;
    static constexpr int32_t kDecide = 1;
    static constexpr int32_t kIdleA = 2;
    static constexpr int32_t kIdleB = 3;
    static constexpr int32_t kWander = 4;

    // The three states in descriptor order.
    static constexpr int32_t kGrazeState = 0;
    static constexpr int32_t kFleeState = 1;
    static constexpr int32_t kRouteState = 2;

    // Fan search codes.
    static constexpr int32_t kBlockedFar = 1;
    static constexpr int32_t kFree = 2;

    BehaviourModule60() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor* GetStateDescriptor(int32_t state);
    static void SwitchToGraze(BehaviourModule60* module);
    static void SwitchToFlee(BehaviourModule60* module);
    static void SwitchToRoute(BehaviourModule60* module);
    bool InState(int32_t state) const;
    // The graze state's sub-state, -1 in any other state.
    int32_t GetGrazeSubState() const;

    HerdMemberRecord* GetHerdRecord() const;
    void ResetSteering();
    // The heading spring: returns the smoothed heading towards `desired`.
    Vec4 SmoothHeading(const Vec4& desired);
    // Another record fleeing on its own alarm (code 1) lies within the contagion radius. With
    // `debug` a sphere about the member shows the radius, red when a mate flees near.
    bool IsHerdMateFleeingNear(bool debug = false) const;
    // The graze state's animation player, null in any other state.
    const AnimationPlayer* GetGrazePlayer() const;
    // The alarm test of the graze poll: within the alarm radius, or within the flee radius and
    // inside the main view's cone about its forward direction.
    bool IsAlarmedByPlayer() const;

    // The fan of directions about `direction`: sample 0, then +k and -k steps (the coin picks
    // which side comes first for the route). Probe outputs start at -1; 0 and above is a hit.
    struct Probe {
        float herd = -1.0f;
        float threat = -1.0f;
        float navigation = -1.0f;
    };
    Probe ProbeDirection(const Vec4& direction, const Vec4& threatPoint, bool threatOnly) const;
    // Flight's fan: the first sample free of the threat, else straight away from the player.
    Vec4 FleeFanDirection(const Vec4& direction) const;
    // The route's fan: code 2 and the free sample, else a code for how it is blocked and the
    // direction unchanged.
    int32_t SearchFreeDirection(const Vec4& direction, bool coin, Vec4* out) const;
    bool IsDirectionNavigable(const LocationRef& location, const Vec4& direction) const;

    uint8_t alarmed = 0;
    uint8_t contagion = 0;
    Vec4 steerVelocity{};
    Vec4 steerHeading{};
    float moveSpeedValue = 0.0f;
    uint8_t stopRequested = 0;
};
