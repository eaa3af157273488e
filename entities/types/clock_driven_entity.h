#pragma once

// A prop whose animation follows the game clock: one clip plays at full weight and a second's
// weight pulses with a cosine of the game time, a blinking light or a flickering sign. Every
// instance pulses in phase, as the weights come from the clock alone.

#include <cstdint>

#include "engine/world/entity.h"
#include "entities/base/class_registry.h"
#include "entities/types/world_entity_family.h"

struct AnimationComponent;

class ClockDrivenEntity : public FamilyPropEntity {
public:
    static constexpr uint64_t kTypeHash = 0x9c260f2358609d4b;
    static ClassDescriptor descriptor;

    static constexpr uint64_t kSteadyParameter = 0x47e61b21f7fbd432;
    static constexpr uint64_t kSteadyClip = 0xe3260859ecdc54f0;
    static constexpr uint64_t kPulseParameter = 0x7182fec692ee3ab7;
    static constexpr uint64_t kPulseClip = 0xef45618f3e4d6f09;
    // Class constants: the clock's seconds per unit and the pulses per second (two a cycle).
    static constexpr float kClockScale = 1.0f;
    static constexpr float kPulseRate = 0.5f;

    ClockDrivenEntity();
    static ClockDrivenEntity* Cast(WorldEntity* entity) { return CheckedCast<ClockDrivenEntity>(entity); }

    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;

    // Declares the two parameters, then one update.
    SpawnResult* SetUpAnimation(AnimationComponent* component, SpawnResult* out);
    // The parameter's weight, with its clip started when it has none playing.
    void SetParameter(uint64_t name, uint64_t clip, float value);
    void Update();
    // The pulse weight at game time t (seconds): 0 while cos is at or below 0, 0.5 from 0.5 up.
    static float PulseAt(double seconds);

protected:
    void ReadParameters(SpawnResult* out, const SpawnParameterSet* params) override;
};

struct ClockDrivenCounts {
    int32_t spawned;
    int32_t updates;
    int32_t restarts;  // clips started on a parameter that had none playing
    float pulseLow;
    float pulseHigh;
};
ClockDrivenCounts GetClockDrivenCounts();
void ResetClockDrivenCounts();
