#pragma once

// An entity's own damage record: how it takes damage (its mode), the limit it takes it to and
// the bone it is tied to, attached to the entity, and whether the entity takes damage at all.

#include <cstdint>

#include "engine/world/entity.h"

struct EntityDamageRecord {
    int32_t mode = 0;
    int32_t limitIndex = 0;
    float limit = 0.0f;
    int32_t boneIndex = -1;

    static void Construct(EntityDamageRecord* record);
    static void SetMode(EntityDamageRecord* record, int32_t mode);
    static void SetLimit(EntityDamageRecord* record, int32_t index, float value);
};

namespace Entity {
// The entity's damage record (not owned); null detaches it.
void AttachDamageRecord(const WorldEntity* entity, EntityDamageRecord* record);
EntityDamageRecord* GetDamageRecord(const WorldEntity* entity);
void EnableDamage(const WorldEntity* entity, bool enabled);
bool IsDamageEnabled(const WorldEntity* entity);
// The entity left: its record and switch are forgotten.
void ReleaseDamage(const WorldEntity* entity);
}  // namespace Entity
