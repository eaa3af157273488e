/*
 * Slots only record what a caller asked to play, with its mode, value and optional reference or
 * alignment; nothing here drives a graph. A slot is constructed, then bound, before Play accepts
 * anything.
 */
#include "engine/animation/anim_slots.h"

void AnimRequestSlot::Construct(AnimRequestSlot* slot) {
    // Clear leaves the binding alone, so it has to be set here.
    slot->bound = nullptr;
    Clear(slot);
}

void AnimRequestSlot::Clear(AnimRequestSlot* slot) {
    slot->active = 0;
    slot->requestCount = 0;
    slot->mode = 0;
    slot->value = 0.0f;
    Transform::InitIdentity(&slot->reference);
    slot->hasReference = 0;
    slot->clip = 0;
    slot->phase = 0.0f;
}

void AnimRequestSlot::Bind(AnimRequestSlot* slot, AnimationComponent* component) {
    slot->bound = component;
}

// A refused call changes nothing; an accepted one restarts the phase but keeps the clip and
// reference already there.
bool AnimRequestSlot::Play(AnimRequestSlot* slot, uint64_t request, uint8_t mode, float value) {
    if (request == 0 || slot->bound == nullptr) return false;
    slot->active = request;
    ++slot->requestCount;
    slot->mode = mode;
    slot->value = value;
    slot->phase = 0.0f;
    return true;
}

void AnimRequestSlot::SetReference(AnimRequestSlot* slot, const Transform& reference) {
    slot->reference = reference;
    slot->hasReference = 1;
}

void AnimAlignSlot::Construct(AnimAlignSlot* slot) {
    AnimRequestSlot::Construct(slot);
    Clear(slot);
}

// Hides the base Clear without overriding it, so a call through AnimRequestSlot leaves the
// alignment set.
void AnimAlignSlot::Clear(AnimAlignSlot* slot) {
    AnimRequestSlot::Clear(slot);
    Transform::InitIdentity(&slot->alignTarget);
    slot->alignMode = 0;
    slot->alignValues[0] = slot->alignValues[1] = 0.0f;
    slot->hasAlignment = 0;
}

void AnimAlignSlot::SetAlignment(AnimAlignSlot* slot, const Transform& target, uint8_t mode, float a,
                                 float b) {
    slot->alignTarget = target;
    slot->alignMode = mode;
    slot->alignValues[0] = a;
    slot->alignValues[1] = b;
    slot->hasAlignment = 1;
}

namespace AnimGraphRequests {
// A busy graph still passes, unlike in AnimGraph::AcceptsAction.
bool Accepts(const AnimGraph* graph, uint64_t request) {
    return graph != nullptr && !AnimGraph::IsBlocked(graph) && AnimGraph::HasState(graph, request);
}
}  // namespace AnimGraphRequests
