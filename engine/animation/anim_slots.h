#pragma once

// Request slots a component plays named animation requests through, bound to an animation
// component once per update: a request slot (occupied poses, reactions) and an alignment slot
// (moves that bring the entity onto a target transform). A slot keeps what a caller could
// observe: its active request, how many requests it took since it was last cleared, the
// reference transform and value it plays with, and for the alignment slot its alignment.

#include <cstdint>

#include "engine/animation/anim_request.h"
#include "engine/world/transform.h"

struct AnimationComponent;

struct AnimRequestSlot {
    AnimationComponent* bound;
    uint64_t active;  // the request playing; 0 for none
    int32_t requestCount;
    uint8_t mode;
    float value;
    Transform reference;
    uint8_t hasReference;
    uint64_t clip;  // the clip the request plays; 0 for none
    float phase;    // how far the request got, 0 to 1

    static void Construct(AnimRequestSlot* slot);
    static void Clear(AnimRequestSlot* slot);
    static void Bind(AnimRequestSlot* slot, AnimationComponent* component);
    // Plays the request: it becomes the active one. False for request 0 or an unbound slot.
    static bool Play(AnimRequestSlot* slot, uint64_t request, uint8_t mode, float value);
    static bool HasActive(const AnimRequestSlot* slot) { return slot->active != 0; }
    static bool HasRequests(const AnimRequestSlot* slot) { return slot->requestCount > 0; }
    static void SetReference(AnimRequestSlot* slot, const Transform& reference);
};

struct AnimAlignSlot : AnimRequestSlot {
    Transform alignTarget;
    uint8_t alignMode;
    float alignValues[2];
    uint8_t hasAlignment;

    static void Construct(AnimAlignSlot* slot);
    static void Clear(AnimAlignSlot* slot);
    static void SetAlignment(AnimAlignSlot* slot, const Transform& target, uint8_t mode, float a, float b);
};

namespace AnimGraphRequests {
// Whether the graph takes the request now: it is not blocked and its asset holds the
// request's state. False without a graph.
bool Accepts(const AnimGraph* graph, uint64_t request);
}  // namespace AnimGraphRequests
