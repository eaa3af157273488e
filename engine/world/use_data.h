#pragma once

// The use data of an interactive object: what the engine keeps of an object characters can
// use (its type key, use mode, busy byte and the handles of those using it). Objects without
// it cannot be used.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"

struct UseData {
    static constexpr uint32_t kMaxOccupants = 8;

    uint64_t typeKey = 0;
    int32_t useMode = 0;
    uint8_t busy = 0;
    // Guards the occupant handles, which the users of the object read.
    RwLock occupantLock;
    EntityHandle occupants[kMaxOccupants];
    uint32_t occupantCount = 0;
};

namespace Entity {

// The entity's use data, or null when it has none (or for null).
UseData* GetUseData(const WorldEntity* entity);
// Gives the entity its use data (not owned; null takes it away).
void SetUseData(const WorldEntity* entity, UseData* data);

}  // namespace Entity
