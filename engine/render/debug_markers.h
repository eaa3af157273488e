#pragma once

// Debug markers drawn at entities: a key, a colour and a flag word each.

#include <cstdint>

class WorldEntity;

struct DebugMarker {
    const WorldEntity* entity;
    uint64_t key;
    uint8_t rgba[4];
    uint32_t flags;
    int32_t words[2];  // -1 each
};

namespace DebugMarkers {

void Register(const WorldEntity* entity, uint64_t key, const uint8_t rgba[4], uint32_t flags);
// Markers registered at the entity.
int32_t CountAt(const WorldEntity* entity);
void Forget(const WorldEntity* entity);
void Reset();

}  // namespace DebugMarkers
