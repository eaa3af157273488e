#pragma once

// Values the engine keeps bound to script ids: a script binds one 64-bit value to the script
// id of an entity and the entity's update reads it every frame. 0 means nothing is bound.

#include <cstdint>

namespace ScriptIdValues {

// Binds the value to the script id; a value of 0 removes the binding.
void Bind(uint64_t scriptId, uint64_t value);
// The value bound to the script id, or 0.
uint64_t Find(uint64_t scriptId);
void Reset();

}  // namespace ScriptIdValues
