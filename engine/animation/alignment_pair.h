#pragma once

// Keeps an entity aligned to a target transform by a weight: the track binds the entity under
// the key, the solver moves it and keeps what it last applied. An application moves the entity
// the weight's share of the way to the target while the predicate accepts the graph's active
// state.

#include <cstddef>
#include <cstdint>

#include "engine/animation/alignment_track.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct AnimState;

struct AlignmentSolver {
    Transform lastTarget;
    float lastWeight = 0.0f;
    uint32_t applications = 0;
    // Relocates nothing: the solver holds no pointer into its owner's block.
    void Relocate(ptrdiff_t, const void*, const void*) {}
};

using AlignmentNodePredicate = bool (*)(const AnimState* state);

namespace AlignmentPair {
void Bind(const WorldEntity* owner, AlignmentTrack* track, AlignmentSolver* solver, uint64_t key);
// Moves the owner toward the target by the weight (0 to 1) when the predicate accepts the
// owner's active graph state and the pair is bound; false when nothing was applied.
bool Apply(WorldEntity* owner, const Transform& target, AlignmentTrack* track, AlignmentSolver* solver,
           float weight, AlignmentNodePredicate predicate, bool enabled);
}  // namespace AlignmentPair
