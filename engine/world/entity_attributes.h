#pragma once

// An entity's numbered float attributes, kept by the engine beside the entity (by handle, so
// an entity that left the world reads none). An attribute never set reads 0.

#include <cstdint>

class WorldEntity;

namespace Entity {

constexpr int32_t kAttributeCount = 32;

// The attribute; 0 for null, an index out of range or one never set.
float GetAttributeFloat(const WorldEntity* entity, int32_t index, int32_t zero = 0);
void SetAttributeFloat(const WorldEntity* entity, int32_t index, float value);
// The same numbered value set as a parameter; `flag` would pass the change on to the entity's
// presentation, which the stand-in keeps none of.
inline void SetParameter(const WorldEntity* entity, int32_t index, float value, int32_t /*flag*/) {
    SetAttributeFloat(entity, index, value);
}
void ResetAttributes();

}  // namespace Entity
