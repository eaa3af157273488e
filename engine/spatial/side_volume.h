#pragma once

// A side volume: the space on one side of an entity (a door's two sides) that the engine's
// spatial queries see while it is enabled. Created at spawn, released by its owner.

#include <cstdint>
#include <source_location>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct SpawnParameterSet;

struct SideVolume {
    EntityHandle owner;
    uint64_t key;
    Transform transform;
    const void* record;
    uint8_t enabled;
    uint32_t enableSets;

    // A new enabled volume, or null when memory runs out.
    static SideVolume* Create(const WorldEntity* owner, const Transform* transform, const void* record,
                              uint64_t key, const SpawnParameterSet* params,
                              std::source_location loc = std::source_location::current());
    static void SetEnabled(SideVolume* volume, bool enabled);
    static void Release(SideVolume* volume);
    // Volumes created and not yet released.
    static int32_t LiveCount();
};
