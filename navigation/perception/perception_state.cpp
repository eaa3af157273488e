/*
 * Puts a state into its start or cleared form; both leave probes skipped until a caller clears
 * `skipProbes`.
 */
#include "navigation/perception/perception_state.h"

bool PerceptionState::Init(PerceptionState* state, const EntityHandle& owner) {
    state->owner = owner;
    state->skipProbes = 1;
    state->entries = nullptr;
    return true;
}

void PerceptionState::Reset(PerceptionState* state) {
    state->owner.Clear();
    state->skipProbes = 1;
    state->entries = nullptr;
    state->entryCount = 0;
}
