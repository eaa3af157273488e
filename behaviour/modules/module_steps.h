#pragma once

// What the module kinds share of their states and tasks: lookups in a kind's table of state
// descriptors, and the character's current task, its push and its cancel, and the slot-1
// controller request.

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "engine/tick/state_runner.h"
#include "tasks/controller_request.h"

class Character;
class TaskNode;

namespace ModuleSteps {

// The descriptor `index` of the table, or null out of its range.
template <size_t N>
const StateDescriptor* StateAt(const StateDescriptor (&table)[N], int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < N ? &table[index] : nullptr;
}

// The size of the table's largest state object: what the kind's runner block must hold.
template <size_t N>
size_t LargestState(const StateDescriptor (&table)[N]) {
    size_t largest = 0;
    for (const StateDescriptor& state : table) largest = largest > state.size ? largest : state.size;
    return largest;
}

bool IsInState(const StateRunner& runner, const StateDescriptor* state);

// The character's current top-level task, or null.
TaskNode* CurrentTask(const Character* character);
// The task runs: its state bits are neither 2 nor 3.
bool IsRunning(const TaskNode* task);
void CancelTask(Character* character);
// Hands the record to the character's task controller in mode 2; false when nothing started.
bool PushTaskRecord(Character* character, uint64_t type, const void* params, size_t size,
                    std::source_location loc = std::source_location::current());
template <typename Params>
bool PushTask(Character* character, uint64_t type, const Params& params,
              std::source_location loc = std::source_location::current()) {
    return PushTaskRecord(character, type, &params, sizeof params, loc);
}
// The request goes to slot 1 of both banks when the character takes it there.
void ActivateSlotOne(Character* character, const ControllerRequest& request, float seconds,
                     std::source_location loc = std::source_location::current());

}  // namespace ModuleSteps
