#pragma once

// A vehicle seat as a seated character's reactions read it: who occupies it, the second
// handle it keeps (another party to the seat), the reaction clip it gives for a reaction
// kind, where the occupant sits, and the tag and blend of its reactions.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct VehicleSeat {
    static constexpr int32_t kMaxClips = 4;
    struct KindClip {
        int32_t kind;
        uint64_t clip;
    };

    EntityHandle occupant;
    EntityHandle second;
    KindClip clips[kMaxClips] = {};
    int32_t clipCount = 0;
    Transform transform;
    uint64_t tag = 0;
    float blend = 0.2f;

    // The seat's clip for the reaction kind, 0 for none.
    static uint64_t GetReactionClip(const VehicleSeat* seat, int32_t kind);
};

namespace Entity {
// The seat the entity sits in, or null; the seat's owner keeps it alive while set.
VehicleSeat* GetVehicleSeat(const WorldEntity* entity);
void SetVehicleSeat(const WorldEntity* entity, VehicleSeat* seat);
}  // namespace Entity
