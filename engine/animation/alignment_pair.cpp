/*
 * Moves an entity part of the way to a target once Bind has tied the track to it, and records each
 * application in the solver.
 */
#include "engine/animation/alignment_pair.h"

#include <algorithm>

#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/world/entity_state.h"

void AlignmentPair::Bind(const WorldEntity* owner, AlignmentTrack* track, AlignmentSolver* solver,
                         uint64_t key) {
    AlignmentTrack::Bind(track, owner, key);
    solver->lastWeight = 0.0f;
}

bool AlignmentPair::Apply(WorldEntity* owner, const Transform& target, AlignmentTrack* track,
                          AlignmentSolver* solver, float weight, AlignmentNodePredicate predicate,
                          bool enabled) {
    // The handle check refuses a track that was bound to a different entity.
    if (!enabled || owner == nullptr || track->bound == 0 || !(track->owner == owner->GetHandle()))
        return false;
    const AnimState* active =
        AnimGraph::GetActiveState(AnimationComponent::GetGraph(Entity::GetAnimationComponent(owner)));
    if (predicate != nullptr && !predicate(active)) return false;
    // A weight of 1.5 counts as 1. A share of 0 moves nothing but is still counted and answers
    // true.
    const float share = std::clamp(weight, 0.0f, 1.0f);
    Transform& at = owner->transform;
    // From x 2 to a target at x 10, a share of 0.25 gives 4.
    at.position = at.position + (target.position - at.position) * share;
    // The blend also ran over w, so it is set back to 1.
    at.position.w = 1.0f;
    at.rotation = Quat::Slerp(at.rotation, target.rotation, share);
    solver->lastWeight = share;
    ++solver->applications;
    solver->lastTarget = target;
    return true;
}
