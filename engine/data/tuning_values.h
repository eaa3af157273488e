#pragma once

// The engine's global tuning values: floats looked up by the name hash they are filed under.
// The start-up data files them; a value no one filed is not found.

#include <cstdint>

namespace TuningValues {
bool Find(uint64_t name, float* out);
// The value filed under the name, or the fallback when none is.
float Get(uint64_t name, float fallback);
void Set(uint64_t name, float value);
void Reset();
}  // namespace TuningValues
