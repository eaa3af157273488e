#pragma once

// The engine's settings records of actors: the two distance bands an actor keeps from what it
// is after. A record is filed for an entity and found by it; Find gives its id and Get the
// record, as the engine hands them out.

#include <cstdint>

#include "engine/world/entity.h"

struct DistanceBand {
    uint32_t kind = 0;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
};

struct ActorSettingsRecord {
    DistanceBand first;
    DistanceBand second;
};

namespace ActorSettings {

constexpr int32_t kCapacity = 256;
constexpr int32_t kNone = -1;

// Files (or replaces) the entity's record; false when the table is full.
bool Set(const WorldEntity* entity, const ActorSettingsRecord& record);
// The id of the entity's record, or kNone (also for null).
int32_t Find(const WorldEntity* entity);
// The record of an id Find gave, or null for kNone.
const ActorSettingsRecord* Get(int32_t id);
void Reset();

}  // namespace ActorSettings
