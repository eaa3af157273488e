#pragma once

// How a character entering the world meets the session: one the session placed is handed its
// placement, any other is registered with it; and the placements the engine stored for script
// ids, which an entering character takes over. Offline nothing is placed by the session and
// nothing is stored, so every character is registered; the stand-in counts what it was told.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

namespace SessionPlacement {

void PlaceCharacter(const void* placement, const void* tuning, const WorldEntity* character);
void RegisterCharacter(const WorldEntity* character, uint64_t definitionKey);
// The session forgets the character of the script id as it leaves the world.
void RemoveCharacter(uint64_t scriptId);
int32_t PlacedCount();
int32_t RegisteredCount();
int32_t RemovedCount();
void Reset();

}  // namespace SessionPlacement

// A placement the engine keeps for a script id: where the entity stands and what it knew.
struct StoredPlacement {
    Transform transform;
    float value = 0.0f;
    int32_t targetIndex = -1;
    Vec4 point{};
    uint8_t pointFlag = 0;
    uint8_t eventFlag = 0;
    int32_t count = 0;
    GameTime time = 0;
};

namespace StoredPlacements {

constexpr int32_t kCapacity = 32;

// False when the store is full; a script id stored again is replaced.
bool Store(uint64_t scriptId, const StoredPlacement& placement);
// A copy of the placement of the script id; false when none is stored.
bool Find(uint64_t scriptId, StoredPlacement* out);
// Drops the script id's placement (the last one takes its place); false when none is stored.
bool Remove(uint64_t scriptId);
void Reset();

}  // namespace StoredPlacements
