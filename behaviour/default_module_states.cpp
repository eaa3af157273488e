/*
 * Keeps one table of descriptors indexed by state number. Registration objects fill it while
 * static initialisers run; after that it is only read, either one entry by number or as a whole to
 * find the largest object size.
 */
#include "behaviour/default_module_states.h"

#include <algorithm>

#include "behaviour/behaviour_module0.h"
#include "engine/core/assert.h"

namespace {

// Null before any static initialiser runs, so a filing never meets an unbuilt list.
const StateDescriptor* g_states[BehaviourModule0::kStateCount];

bool IsStateNumber(int32_t state) {
    return state >= 0 && state < BehaviourModule0::kStateCount;
}

}  // namespace

DefaultStateRegistration::DefaultStateRegistration(int32_t state, const StateDescriptor* descriptor) {
    // The range test has to come first, since the next check already indexes the table with this
    // number.
    Check(IsStateNumber(state), "IsStateNumber(state)",
          "a default-module state is filed under no state number");
    Check(g_states[state] == nullptr, "g_states[state] == nullptr",
          "two default-module states share a number");
    Check(descriptor != nullptr, "descriptor != nullptr",
          "a default-module state is filed without its descriptor");
    g_states[state] = descriptor;
}

namespace DefaultModuleStates {

const StateDescriptor* Descriptor(int32_t state) {
    return IsStateNumber(state) ? g_states[state] : nullptr;
}

// Call it after static initialisation: a state filed later is not counted, and its object could
// outgrow the block. With nothing filed the result is 0.
size_t LargestStateSize() {
    size_t largest = 0;
    for (const StateDescriptor* descriptor : g_states)
        if (descriptor != nullptr) largest = std::max(largest, descriptor->size);
    return largest;
}

}  // namespace DefaultModuleStates
