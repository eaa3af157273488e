#pragma once

// Short-lived entities spawned at a transform and recorded in a ring of 64 handles: spawning
// into a full ring removes the oldest, and the shared ring is drained once a frame, so each
// lives until the next frame's drain.

#include <cstdint>

#include "engine/effects/transient_entity.h"
#include "engine/world/entity.h"
#include "engine/world/spawn_hooks.h"
#include "engine/world/transform.h"
#include "entities/base/class_registry.h"

class RingSpawnedEntity : public TransientEntity {
public:
    static constexpr uint64_t kTypeHash = 0x8e58a56d7585dcc4;
    static constexpr uint64_t kDefinitionId = 0x2179a7fdc37ec71f;
    static constexpr int32_t kAnimationMode = 56;
    static constexpr float kActivationLowerBound = 0.1f;
    static ClassDescriptor descriptor;

    RingSpawnedEntity();
    static RingSpawnedEntity* Cast(WorldEntity* entity) { return CheckedCast<RingSpawnedEntity>(entity); }

    // Writes the class's definition id to out and returns it.
    uint64_t* GetDefaultDefinition(uint64_t* out) const;
    bool Answers() const { return true; }
    void Activate(SpawnResult* out, const SpawnParameterSet* params) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;
    // The engine's refresh of the entity, unchanged.
    void Refresh();

    // True when the spawn record exists and is of this class.
    static bool IsRingSpawnRecord(const SpawnRecord* record);
};

struct SpawnedEntityRing {
    static constexpr int32_t kCapacity = 64;
    static constexpr uint64_t kSpawnedMessage = 0x9df212d89cab196d;
    // Above this, the requested direction is too close to the up axis to turn about it.
    static constexpr float kParallelThreshold = 0.99f;
    static constexpr Vec4 kAlternativeUp{0.0f, 0.0f, 1.0f, 0.0f};

    EntityHandle handles[kCapacity];
    int32_t readIndex;
    int32_t writeIndex;
    int32_t count;
    EntityHandle* entries;
    int32_t capacity;

    // Every handle empty, the indices and count 0, entries at the ring's own array.
    static void Construct(SpawnedEntityRing* ring);
    // Spawns one entity facing along the rotation's second axis and records it, removing the
    // oldest first when the ring is full. Null (nothing recorded) when the spawn fails.
    static WorldEntity* Spawn(SpawnedEntityRing* ring, const Transform& transform);
    // Asks the removal of every recorded entity and empties the ring.
    static void Drain(SpawnedEntityRing* ring);
    // The game's ring, built on first use.
    static SpawnedEntityRing* Shared();
    // The shared ring's drain: once a frame.
    static void DrainShared();
};

struct RingCounts {
    int32_t spawned;
    int32_t failed;
    int32_t drains;
    int32_t removed;  // removals asked for, by drains and by a full ring
};
RingCounts GetRingCounts();
void ResetRingCounts();
