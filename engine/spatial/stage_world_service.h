#pragma once

// Service 19: the stage world that the frame's simulation stages run over, which also
// carries the name-to-entity record the game hands the engine at start-up.

#include <cstdint>

#include "engine/spatial/simulation.h"
#include "engine/world/entity.h"

// The game's two name-to-entity callbacks: a name key to its live entity (or null), and to
// its entity's handle (the null handle when none).
using NameToEntityCallback = WorldEntity* (*)(uint64_t nameKey);
using NameToHandleCallback = EntityHandle* (*)(EntityHandle* out, uint64_t nameKey);
struct NameToEntityRecord {
    NameToEntityCallback resolve;
    NameToHandleCallback resolveHandle;
    int32_t capacity;
    int32_t recordSize;
};

struct StageWorldService {
    SimulationWorld world;
    NameToEntityRecord record;
    bool initialised;
    // The spawn group the world's own spawns (effects placed for events) are made in.
    uint32_t spawnGroup = 0;
    static void Init(StageWorldService* service, const NameToEntityRecord& record);
};
