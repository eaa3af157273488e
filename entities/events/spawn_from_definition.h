#pragma once

// Spawning an entity from a definition registered under its 64-bit id: the definition names
// the entity type; the request says where, for whom and in which world.

#include <cstdint>

#include "engine/core/name_hash.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/events/event_message.h"

// The record registered in the name registry under a definition id.
struct SpawnDefinition {
    uint64_t typeHash;
    float range;  // the distance the definition's effect reaches
};

// Built on the caller's stack; the new entity's spawn-time initialise finds it as the spawn's
// creation record.
struct SpawnFromDefinitionRequest {
    uint64_t definitionId;
    // The two frames the definition's parts are laid out in (identity: as the definition has
    // them), and how many instances to make (the engine makes one per request).
    Transform partFrames[2];
    int32_t instanceCount = 0;
    int32_t mode;
    // A value the definition's spawner may read; 0 unless a caller says.
    float extraValue = 0.0f;
    Transform transform;
    EntityHandle source;
    EntityHandle instigator;
    InstigatorSnapshot instigatorSnapshot;
    EntityHandle entries[4];  // empty
    void* world;              // the world word of service 19
    uint8_t flags = 0;        // kSpawnReplicated: the peers spawn their own copy
};
constexpr uint8_t kSpawnReplicated = 0x40;

// Status codes of SpawnFromDefinition.
constexpr int32_t kSpawnedFromDefinition = 0;
constexpr int32_t kNoSuchDefinition = 1;
constexpr int32_t kDefinitionSpawnFailed = 2;

// Writes the new entity's handle, or the empty handle when the definition is unknown or the
// spawn fails; `status` (may be null) says which.
EntityHandle* SpawnFromDefinition(EntityHandle* out, const SpawnFromDefinitionRequest* request,
                                  int32_t* status, const uint8_t* value16);
// The same for a definition the caller holds (null: kNoSuchDefinition); the new entity learns
// the carrier it is placed in (empty: none) from its spawn parameter kSpawnCarrierKey.
constexpr uint64_t kSpawnCarrierKey = HashName64("spawn.carrier");
EntityHandle* SpawnFromHeldDefinition(EntityHandle* out, const SpawnDefinition* definition,
                                      const SpawnFromDefinitionRequest* request, int32_t* status,
                                      const EntityHandle& carrier);
