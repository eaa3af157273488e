/*
 * Ties a small state to a layer on a stack by key alone, so each query looks the layer up again
 * and copes with it having gone.
 */
#include "engine/animation/contact_state.h"

#include "engine/animation/anim_clip.h"
#include "engine/core/time.h"

bool ContactState::IsOnStack(const ContactState* state, LayerStack* stack) {
    if (state->active == 0 || stack == nullptr) return false;
    const AnimLayer* layer = LayerStack::FindLayer(stack, state->key);
    return layer != nullptr && layer->stopping == 0;
}

namespace {

float NowSeconds() {
    // Divides in double, since large tick counts would lose precision if turned into float first.
    return static_cast<float>(static_cast<double>(GetTicks()) / static_cast<double>(GetTickFrequency()));
}

}  // namespace

float ContactState::GetTime(const ContactState* state) {
    return state->active != 0 ? NowSeconds() - state->startTime : 0.0f;
}

void ContactState::Stop(ContactState* state, LayerStack* stack, const LayerRecord& record) {
    if (state->active != 0 && stack != nullptr) LayerStack::Stop(stack, state->key, record.blendTime);
    // Runs even without a stack, and after the stop, which still needs the key.
    Reset(state);
}

namespace ContactTarget {

bool IsValid(uint64_t key) {
    return key != 0 && AnimClips::Find(key) != nullptr;
}

}  // namespace ContactTarget

bool PushKeyedLayer(LayerStack* stack, ContactState* state, uint64_t key, const LayerRecord& record) {
    // Emptying the state first means a failed push leaves no trace of the previous layer.
    ContactState::Reset(state);
    if (stack == nullptr || LayerStack::Push(stack, key, 1.0f, 0.0f, record) < 0) return false;
    *state = ContactState{key, NowSeconds(), 1};
    return true;
}
