#pragma once

// The state of a keyed layer a component pushed on its owner's layer stack: which key it
// pushed and since when. The layer itself lives on the stack; the state only names it, so a
// stop or a test finds the layer again by key.

#include <cstdint>

#include "engine/animation/layer_stack.h"

struct ContactState {
    uint64_t key;
    float startTime;  // seconds of run time at the push
    uint8_t active;

    static void Reset(ContactState* state) { *state = ContactState{}; }
    static bool IsActive(const ContactState* state) { return state->active != 0; }
    // Whether the layer it names is on the stack and not on its way out.
    static bool IsOnStack(const ContactState* state, LayerStack* stack);
    // Seconds since the push; 0 while nothing was pushed.
    static float GetTime(const ContactState* state);
    // Fades the layer out with the record's blend and empties the state.
    static void Stop(ContactState* state, LayerStack* stack, const LayerRecord& record);
};

// A layer definition of the key may be pushed: the key names a filed clip.
namespace ContactTarget {
bool IsValid(uint64_t key);
}  // namespace ContactTarget

// Pushes the keyed layer on top (or refreshes the one under the key) and fills the state; false,
// and the state empty, when the stack is full.
bool PushKeyedLayer(LayerStack* stack, ContactState* state, uint64_t key, const LayerRecord& record);
