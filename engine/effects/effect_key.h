#pragma once

// Which effect an effect definition plays on a surface: each definition keeps a table from
// surface keys to the effects it starts there.

#include <cstdint>

namespace EffectKey {

// Files the effect the definition plays on surfaces of the key (effect 0 unfiles it).
void File(uint64_t definition, uint64_t surfaceKey, uint64_t effect);
// The effect the definition plays on the surface key, or 0 when it plays none there.
uint64_t Resolve(uint64_t definition, uint64_t surfaceKey);
void Reset();

}  // namespace EffectKey
