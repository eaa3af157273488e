#pragma once

// What the engine's presentation shows for an entity it was handed values for: a vector the
// spawner writes, and a value with its second value, channel and flag. Kept by entity id;
// an entity that leaves the world is forgotten.

#include <cstdint>

#include "engine/world/entity.h"

struct PresentationValueRecord {
    Vec4 vector{};
    float value = 0.0f;
    float second = 0.0f;
    int32_t channel = 0;
    uint8_t flag = 0;
    uint32_t valueSets = 0;
};

namespace PresentationValues {

void SetVector(const WorldEntity* entity, const Vec4& vector);
void SetValue(const WorldEntity* entity, float value, float second, int32_t channel, bool flag);
// False (out untouched) when the entity was handed nothing.
bool Find(const WorldEntity* entity, PresentationValueRecord* out);
void Forget(const WorldEntity* entity);
void Reset();

}  // namespace PresentationValues
