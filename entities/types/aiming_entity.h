#pragma once

// A prop that turns toward a named point of a target entity, a turret or a head that follows
// someone: it drives a weight, a yaw and a pitch parameter. Yaw and pitch are the angles from
// its own aim point to the target's point, mapped onto clip time and smoothed by springs; the
// weight is 1 while it is enabled and the target is within range.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/class_registry.h"
#include "entities/base/entity_base.h"

struct AnimationComponent;

// Draws the line from each aiming prop to its target (red out of range, green within).
extern uint8_t g_aimingDebugDraw;

class AimingEntity : public PropEntity {
public:
    static constexpr uint64_t kTypeHash = 0xad2fe81c9d2d6dbe;
    static ClassDescriptor descriptor;

    // Spawn parameters and their defaults. The weight and yaw clips share one key.
    static constexpr uint64_t kTargetNameKey = 0x9b4e39d923ae086;
    static constexpr uint64_t kDefaultTargetName = 0x4580fab03b7eb9c0;
    static constexpr uint64_t kTargetPointKey = 0x5fe88b8233a68f1f;
    static constexpr uint64_t kOwnPointKey = 0xa2695bf91206edb5;
    static constexpr uint64_t kDefaultPoint = 0xe5986422566daccf;
    static constexpr uint64_t kClipKey = 0x3b4857dcc6cec2b5;
    static constexpr uint64_t kDefaultWeightClip = 0x21e4070744af77f0;
    static constexpr uint64_t kDefaultYawClip = 0x152aa3b28cbd90e5;
    static constexpr uint64_t kPitchClipKey = 0x39a71941652b5731;
    static constexpr uint64_t kDefaultPitchClip = 0xe53548a1ac5c4c41;
    static constexpr uint64_t kRangeKey = 0xc47d1204c9f62615;
    static constexpr uint64_t kAimBoneKey = 0x8d6cfc33f7f0aec7;
    static constexpr uint64_t kYawRangeKey = 0xe2b8340f560dad98;
    static constexpr uint64_t kPitchRangeKey = 0x9bec1751c8acce12;
    // Messages.
    static constexpr uint64_t kEnable = 0x4f358df1738970c2;
    static constexpr uint64_t kDisable = 0xa49fe3c56ff15069;
    static constexpr uint64_t kRetarget = 0x78d9d6bf6ad3ae74;
    // The three parameters, and the bone the bone defaults name.
    static constexpr uint64_t kWeightParameter = 0x48fd58f7f2d5124c;
    static constexpr uint64_t kYawParameter = 0x7d752ed4e2655df7;
    static constexpr uint64_t kPitchParameter = 0xce6c89b370cd0947;
    static constexpr uint64_t kDefaultsBone = 0x8b29524672c308d3;

    // Class constants.
    static constexpr float kDefaultRange = 20.0f;
    static constexpr float kDefaultAngleRange = 90.0f;
    static constexpr float kFarDistance = 1.0e6f;
    static constexpr float kDegreeFactor = 57.2957795f;
    static constexpr float kSmallThreshold = 1.0e-6f;
    static constexpr float kAimSpringRate = 6.0f;
    static constexpr float kBlendTime = 0.3f;
    static constexpr uint64_t kDefaultAimBone = 0;

    AimingEntity();
    static AimingEntity* Cast(WorldEntity* entity) { return CheckedCast<AimingEntity>(entity); }

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;

    // The weight, yaw and pitch parameters declared and added, in that order.
    SpawnResult* SetUpAnimation(AnimationComponent* component, SpawnResult* out);
    // Marks the parameter set with the defaults bone's index under the default point name.
    void ApplyBoneDefaults();
    // The entity's point of that name: its point set's entry, else its bone of that name, else
    // this prop's own place.
    Vec4 NamedPoint(const WorldEntity* entity, uint64_t name) const;
    void Update();

    uint8_t enabled = 0;
    uint64_t ownPointName = 0;
    uint64_t targetName = 0;
    EntityHandle targetCache;
    uint64_t targetPointName = 0;
    uint64_t weightClip = 0;
    uint64_t yawClip = 0;
    uint64_t pitchClip = 0;
    float yawVelocity = 0.0f;
    float pitchVelocity = 0.0f;
    float range = 0.0f;
    uint64_t aimBoneName = 0;
    float yawRange = 1.0f;
    float pitchRange = 1.0f;
    // The last frame's angles (degrees) and distance, kept for the prop's readers.
    float yaw = 0.0f;
    float pitch = 0.0f;
    float distance = 0.0f;
};

struct AimingCounts {
    int32_t spawned;
    int32_t updates;
    int32_t aimedFrames;  // frames with a target within range while enabled
    float yawTimeLow;     // the lowest and highest yaw clip time of any prop
    float yawTimeHigh;
    float lastYaw;  // the last update's yaw (degrees) and yaw clip time
    float lastYawTime;
    float lastDistance;  // and the distance to the target's point
};
AimingCounts GetAimingCounts();
void ResetAimingCounts();
