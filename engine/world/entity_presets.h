#pragma once

// The engine's preset application: a preset record found by name is applied to an entity.
// The stand-in keeps how many presets each run applied and the last one applied.

#include <cstdint>

class WorldEntity;

namespace EntityPresets {

void Apply(WorldEntity* entity, const void* preset);
uint64_t AppliedCount();
const void* LastApplied();

}  // namespace EntityPresets
