#pragma once

// What an entity was spawned with beyond its type and place: the settings record its spawn
// data gave (the key of its path-clip list, so far). Kept by entity id; an entity spawned
// without settings has no description.

#include <cstdint>

#include "engine/world/entity.h"

struct SpawnSettingsRecord {
    uint64_t pathClipListKey = 0;  // a key of the engine's name registry (0: none)
};

struct SpawnDescription {
    SpawnSettingsRecord settings;

    // The description's settings record; null for a null description.
    static const SpawnSettingsRecord* GetSettings(const SpawnDescription* description) {
        return description != nullptr ? &description->settings : nullptr;
    }
};

namespace Entity {
// The entity's spawn description, or null when it was spawned without settings.
const SpawnDescription* GetSpawnDescription(const WorldEntity* entity);
void SetSpawnSettings(const WorldEntity* entity, const SpawnSettingsRecord& settings);
void ResetSpawnDescriptions();
}  // namespace Entity
