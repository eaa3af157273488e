#pragma once

// Variables scripts keep per entity: values named by a 64-bit hash under the entity's script
// id. A fixed table: setting a new variable in a full table is refused, never grown.

#include <cstdint>

#include "engine/world/messages.h"

namespace EntityVariables {

constexpr int32_t kCapacity = 256;

// Sets (or overwrites) the variable; false when the table is full or the script id is 0.
bool Set(uint64_t scriptId, uint64_t name, const TypedValue& value);
// True with *out = the variable's value when the entity has it.
bool Find(uint64_t scriptId, uint64_t name, TypedValue* out);
// Drops every variable of the entity.
void Clear(uint64_t scriptId);
void Reset();

}  // namespace EntityVariables
