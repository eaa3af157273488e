#pragma once

// The target requests of the world's characters: phase 2 expires them once per frame while
// the engine mode flag is clear.

#include <cstdint>

#include "engine/world/entity.h"

struct TargetRequestRecord {
    static constexpr int32_t kGatherCapacity = 32;

    EntityHandle gathered[kGatherCapacity];  // the handles of the last step
    int32_t gatheredCount;
    uint64_t steps;
};
TargetRequestRecord* GetTargetRequestRecord();

// Gathers up to 32 handles of the world's live entities, in pool order under the world lock
// held shared, and runs the target-request step for them.
void ExpireTargetRequests(TargetRequestRecord* record);
