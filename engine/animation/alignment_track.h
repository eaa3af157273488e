#pragma once

// An alignment track: binds a character's skeleton to a chain name so that another object
// (a limb contact) can align the character's limbs along it. Kept as its binding, which the
// object that reads it checks.

#include <cstdint>

#include "engine/world/entity.h"

struct AlignmentTrack {
    EntityHandle owner;
    uint64_t chainName;
    uint8_t bound;

    static void Construct(AlignmentTrack* track) {
        track->owner.Clear();
        track->chainName = 0;
        track->bound = 0;
    }
    static void Bind(AlignmentTrack* track, const WorldEntity* owner, uint64_t chainName) {
        track->owner = EntityHandle::FromEntity(owner);
        track->chainName = chainName;
        track->bound = owner != nullptr ? 1 : 0;
    }
    static void Destroy(AlignmentTrack* track) { Construct(track); }
};
