#pragma once

// Hand placement on a used object: the use clips carry a target and a weight per hand on two
// named tracks, the blend of every playing state gives one target per hand, and each hand's
// goal is set on the owner's IK rig once the targets are carried into the world.

#include <cfloat>
#include <cstdint>

#include "engine/world/transform.h"

struct AnimGraph;
struct AnimState;
class CharacterComponent8;

struct HandTargetPair {
    Transform targets[2];
    float weights[2] = {FLT_MAX, FLT_MAX};
    uint8_t valid[2] = {};

    // out := per hand the blend of a and b at t (b's share); a hand valid in only one of them
    // takes that one's values.
    static void Blend(HandTargetPair* out, const HandTargetPair& a, const HandTargetPair& b, float t);
};

// Reads each state's hand tracks and blends what it read.
class HandTargetVisitor {
public:
    // out := the hands the state's tracks give (only the use states carry them); every state is
    // accepted.
    bool ReadTargets(const AnimState* state, HandTargetPair* out) const;
    void Prepare(HandTargetPair* /*pair*/) const {}
    void Combine(HandTargetPair* out, const HandTargetPair& a, const HandTargetPair& b, float t) const {
        HandTargetPair::Blend(out, a, b, t);
    }
};

// out := start, blended with every layer from the last to the first and, within each, every
// state from the last to the first: weight 1.0 for the first visited, then the state's smaller
// blend float within a layer and the layer's weight across layers.
void VisitGraphStates(const HandTargetVisitor& visitor, HandTargetPair* out, const AnimGraph* graph,
                      const HandTargetPair& start);

// The component's hand step after the animation update: nothing without a used object.
void PlaceHandsOnUsedObject(CharacterComponent8* component);
