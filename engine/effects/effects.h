#pragma once

// The engine's effect table: named effects raised at a position for a source entity, with
// up to two keyed values. Headless, the table keeps the effects raised, so a caller can read
// them back.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct RaisedEffect {
    uint64_t name;
    EntityHandle source;
    Vec4 position;  // the rotation is the identity
    uint64_t valueKey;
    int32_t value;
    uint64_t dataKey;
    uint64_t data;
};

namespace EngineEffects {

constexpr int32_t kLogCapacity = 16;

void Raise(const RaisedEffect& effect);
// Effects raised since the reset; the log keeps the newest kLogCapacity.
int32_t Count();
// The i-th newest kept effect (0 is the newest), or null.
const RaisedEffect* Recent(int32_t i);
void ResetForTests();

}  // namespace EngineEffects
