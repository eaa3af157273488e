#pragma once

// The description a stored character is restored from: the creation record of the entity that
// plays it again, with the stored record as its body. Spawned through SpawnAndTrack.

#include <cstdint>

#include "engine/world/entity.h"
#include "options/target_eval_record.h"

struct RestoreRequest {
    // The kind a restored character's spawn record reports.
    static constexpr int32_t kSpawnKind = 3;

    EntityHandle source;  // empty: a restore takes over no live character
    const void* physicsDefinition;
    uint64_t service6Key;  // looked up in the definition store (service 6)
    uint64_t definitionId;
    uint64_t secondStageWord;
    uint8_t secondStageFlag;
    uint8_t successorFlag;
    uint8_t physicsStateFlag;
    uint8_t groundDropFlag;
    int32_t spawnWord;  // the restored character's stored priority; -1 for none
    TargetEvalRecord body;
    uint8_t inMarkedSet;

    // Cleared, with the restore paths' option bytes (0, 1, 1, 1), spawn word -1 and a fresh body.
    static void Init(RestoreRequest* request);
    // The record a spawn without one is read as: all zero but the physics state and ground drop
    // flags (1) and the spawn word (-1), around a fresh body.
    static void InitDefault(RestoreRequest* request);
};

// Spawns the restored character (type 0x260eec394471560d) at the body's transform with the
// request as its creation record, the three values handed to the spawn; the new entity takes the
// request's restored values, and unless the request's in-marked-set byte is set its handle then
// leaves the marked-entity set. The new entity, or null.
WorldEntity* SpawnAndTrack(const RestoreRequest* request, uint64_t nameHash, uint64_t nameKey,
                           uint64_t scriptId);
