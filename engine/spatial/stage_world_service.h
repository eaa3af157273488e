#pragma once

// Service 19: the stage world that the frame's simulation stages run over, which also
// carries the name-to-entity record the game hands the engine at start-up.

#include <cstdint>

#include "engine/spatial/simulation.h"

using NamedEntityResolver = void* (*)(uint64_t nameKey);
using NamedEntityRecordFinder = void* (*)(void* out, uint64_t nameKey);
struct NameToEntityRecord {
    NamedEntityResolver resolve;
    NamedEntityRecordFinder find;
    int32_t capacity;
    int32_t recordSize;
};

struct StageWorldService {
    SimulationWorld world;
    NameToEntityRecord record;
    bool initialised;
    static void Init(StageWorldService* service, const NameToEntityRecord& record);
};
