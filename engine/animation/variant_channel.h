#pragma once

// An entity's variant channel: the name of the animation variant its voice and pose select
// (0 until one is set). The last name set is what the graph plays variants from.

#include <cstdint>

class WorldEntity;

namespace VariantChannel {
void SetVariant(const WorldEntity* entity, uint64_t name);
uint64_t GetVariant(const WorldEntity* entity);
void Forget(const WorldEntity* entity);
}  // namespace VariantChannel
