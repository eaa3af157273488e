/*
 * Copies a snapshot by value in both directions with savedValid as the gate: Commit raises it
 * after the copies, and Restore writes nothing while it is 0.
 */
#include "gameplay/value_snapshot.h"

#include <cstring>

#include "entities/appstate/app_state.h"

void ValueSnapshot::Commit(AppState* state, const ValueSnapshot& snapshot) {
    state->savedCount = snapshot.count;
    // Sized by the destination, here and in Restore, so both sides' arrays have to match in size.
    std::memcpy(state->savedRecords, snapshot.records, sizeof(state->savedRecords));
    std::memcpy(state->savedBytes, snapshot.bytes, sizeof(state->savedBytes));
    state->savedValid = 1;
}

bool ValueSnapshot::Restore(const AppState* state, ValueSnapshot* out) {
    if (state->savedValid == 0) return false;
    out->count = state->savedCount;
    std::memcpy(out->records, state->savedRecords, sizeof(out->records));
    std::memcpy(out->bytes, state->savedBytes, sizeof(out->bytes));
    return true;
}
