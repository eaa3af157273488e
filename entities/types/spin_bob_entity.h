#pragma once

// A prop that moves relative to its anchor every frame: in mode 0 it spins about the up axis,
// in mode 1 it bobs up and down between two limits; any other mode leaves it still.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/class_registry.h"
#include "entities/base/entity_base.h"

struct TargetableRecord;

class SpinBobEntity : public EntityBase {
public:
    static constexpr uint64_t kTypeHash = 0xa65e05db6c0787c1;
    static ClassDescriptor descriptor;

    static constexpr uint64_t kModeKey = 0x9223d2f2b9310363;
    static constexpr uint64_t kSpeedKey = 0x2281498aa0200e40;
    static constexpr uint64_t kPhaseKey = 0x268b0f8129435ca;
    static constexpr uint64_t kAmplitudeKey = 0x3b2e5808c56dbbe2;
    static constexpr uint64_t kSpawnFlag = 0x200000;  // of the state-flag word
    static constexpr int32_t kSpin = 0;
    static constexpr int32_t kBob = 1;

    // Class constants: a speed of 1 spins one turn or bobs one metre a second.
    static constexpr float kSpinRateScale = 1.0f;
    static constexpr float kSpinAngleScale = 3.14159265f;  // half a turn: the quaternion's half angle
    static constexpr float kBobRateScale = 1.0f;
    static constexpr float kBobRateDivisor = 1.0f;
    static constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
    static constexpr float kDefaultValue = 1.0f;

    SpinBobEntity();
    ~SpinBobEntity() override;
    static SpinBobEntity* Cast(WorldEntity* entity) { return CheckedCast<SpinBobEntity>(entity); }

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;
    // One frame's move relative to the anchor.
    void FrameStep();

    float speed = 0.0f;
    float phase = 0.0f;
    float amplitude = 0.0f;
    int32_t mode = 0;
    TargetableRecord* targetable = nullptr;  // made at spawn, released with the prop
};

struct SpinBobCounts {
    int32_t spawned;
    int32_t steps;
    int32_t turns;      // bobbing props turning at a limit
    int32_t unposed;    // spawned without a model instance or component
    float farthest;     // the largest distance of any prop from its anchor's place
    float largestTurn;  // the largest angle (radians) between a prop's rotation and its anchor's
};
SpinBobCounts GetSpinBobCounts();
void ResetSpinBobCounts();
