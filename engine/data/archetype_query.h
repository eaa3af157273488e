#pragma once

// The archetype query: whether a kind of entity may be made now under a key (a level can hold
// kinds back). Every kind is allowed until one is refused under a key.

#include <cstdint>

namespace ArchetypeQuery {

constexpr int32_t kRefusalCapacity = 64;

// out = 1 when the kind may be made under the key, 0 when it is refused there; returns out.
int32_t* Allows(int32_t* out, uint64_t kindId, uint64_t key, int32_t zero = 0);
// Refuses (or allows again) the kind under the key; false when no more refusals fit.
bool SetRefused(uint64_t kindId, uint64_t key, bool refused);
void Reset();

}  // namespace ArchetypeQuery
