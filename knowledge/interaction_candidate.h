#pragma once

// The paired-interaction candidates a coordinator offers its members: an object of kind 6
// another entity uses together with the member, the clips that place and play the use, and
// the key the pair is checked under. A member's slot-23 component keeps three of them, each
// with the line-of-sight query that says whether it may be taken.

#include <cstdint>

#include "engine/spatial/line_of_sight_query.h"
#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"

struct InteractionCandidate {
    uint32_t objectId = ObjectId::kNone;
    LineOfSightQuery query;
    int32_t kind = 3;
    uint64_t placementClip = 0;
    uint64_t useClip = 0;
    uint64_t secondClip = 0;
    uint64_t key = 0;
    uint8_t valid = 0;
};

// One offer: for one member (the empty handle: for every member) the object and its use.
struct InteractionOffer {
    EntityHandle member;
    uint32_t objectId = ObjectId::kNone;
    int32_t kind = 3;
    uint64_t placementClip = 0;
    uint64_t useClip = 0;
    uint64_t secondClip = 0;
    uint64_t key = 0;
};
