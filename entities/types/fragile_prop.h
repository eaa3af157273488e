#pragma once

// A prop that shatters at the first event that reaches it: it hides its model, spawns an
// impact effect at its place, tells the player's character how near the effect was and leaves.
// It shatters once. SpawnImpactEffect is shared with the detached parts.

#include <cstdint>

#include "engine/actors/targetable_record.h"
#include "engine/world/entity.h"
#include "entities/base/entity_base.h"
#include "entities/events/event_message.h"

class FragileProp : public PropEntity {
public:
    static constexpr uint64_t kTypeHash = 0xd30ed0538fdf2d31;
    static ClassDescriptor descriptor;

    static constexpr uint64_t kTargetEntryKey = 0xdc60b2a2fe1f2fc9;
    static constexpr uint64_t kBreakEffect = 0xfe30a055f1df1e71;
    // Where the model's reference point sits, in the prop's frame before its scale.
    static constexpr Vec4 kReferenceOffset{0.0f, 0.5f, 0.0f, 0.0f};
    static constexpr float kScale = 1.0f;
    static constexpr float kReferenceLane = 1.0f;

    FragileProp();
    ~FragileProp() override;
    static FragileProp* Cast(WorldEntity* entity);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    // The class's static record: its descriptor.
    void* StaticLookup(void* argument) override;

    // Hides the model, spawns the effect, leaves; a second call does nothing.
    void Break(WorldEntity* instigator, const InstigatorSnapshot& snapshot);

    uint64_t word = 0;
    uint8_t broken = 0;
    TargetableRecord* targetable = nullptr;
};

namespace FragileParts {

// Builds the entity's targetable record with its first entry from the parameter set, attaches
// it and adds it to the player character's targets; null when memory ran out.
TargetableRecord* MakeTargetable(WorldEntity* entity, const SpawnParameterSet* params);
void ReleaseTargetable(WorldEntity* entity, TargetableRecord* record);
// The reference point of a prop: its position plus its rotated offset times its scale, with
// the given fourth lane.
Vec4 ReferencePoint(const WorldEntity* entity, const Vec4& offset, float scale, float lane);

}  // namespace FragileParts

// The message that tells the player's character how strongly an effect reached it.
constexpr uint64_t kEffectIntensityMessage = 0xaac7b26f0e91ca7b;
// 1 - (c - 2g) g², g the distance over the range clamped to [0, 1]: 1 at the effect, flat at and
// beyond the range.
constexpr float kEffectFallOff = 3.0f;
float EffectIntensity(float distance, float range);

// Spawns the definition's effect at the entity for the instigator (null: none) and tells the
// player's character how near it was. Nothing for a null entity.
void SpawnImpactEffect(WorldEntity* entity, WorldEntity* instigator, uint64_t definition,
                       const InstigatorSnapshot& snapshot);

struct FragileCounts {
    int32_t props;
    int32_t broken;
    int32_t effects;       // impact effects spawned
    int32_t intensities;   // intensity messages sent to the player's character
    int32_t partsSpawned;  // detached parts
    int32_t partsLaunched;
    int32_t partsHit;
    int32_t partsExpired;
    int32_t watchers;
    int32_t watchersDone;   // finished without a spawn
    int32_t watchersFired;  // spawned their part
};
FragileCounts GetFragileCounts();
void ResetFragileCounts();
// The counter of each field of FragileCounts, in its order.
enum class FragileCount {
    Props,
    Broken,
    Effects,
    Intensities,
    PartsSpawned,
    PartsLaunched,
    PartsHit,
    PartsExpired,
    Watchers,
    WatchersDone,
    WatchersFired,
};
void CountFragile(FragileCount which);
