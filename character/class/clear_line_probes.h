#pragma once

// Clear-line probes for a character: is the way from it to a point, or to another entity,
// clear of what counts, and which free bodies ahead of it a clear probe reaches. The probes go
// through the physics scene of the region the character stands in; their hit filter leaves out
// the prober, the other entity and, by two flags, further classes of entities.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Character;
struct ProfileRecord;

// What the probe's hit filter is handed.
struct ClearLineFilter {
    uint8_t ignoreClass;   // ignore entities of the filter class, unless busy characters
    uint8_t ignoreOthers;  // ignore every entity outside the filter class
    const Character* prober;
    const WorldEntity* other;
};

// The class whose entities the ignore-class flag leaves out: characters.
// 0 ignores the hit; 1 leaves it to the engine's default filter.
uint8_t ClearLineProbeFilter(const EntityHandle& hit, void* record, uint8_t value);

// Up to capacity free bodies near the character, ahead of it toward the point, that a clear
// probe from the character reaches; returns how many were written.
int32_t GatherClearBodiesAhead(const Character* character, const Vec4& point, WorldEntity** out,
                               int32_t capacity);

// The profile records of the three calls on the calling thread.
namespace ClearLineProfiles {
const ProfileRecord* ToPoint();
const ProfileRecord* ToEntity();
const ProfileRecord* BodiesAhead();
}  // namespace ClearLineProfiles
