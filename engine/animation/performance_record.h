#pragma once

// The record of an engine-side performance an entity takes part in: while it is valid the
// performance's graph drives the entity's animation, and the entity's own layers only fade.
// Kept by entity; an entity in no performance has none.

#include <cstdint>

#include "engine/world/entity.h"

struct AnimGraph;

struct PerformanceRecord {
    uint8_t valid = 0;
    AnimGraph* graph = nullptr;  // not owned

    static bool IsValid(const PerformanceRecord* record) { return record != nullptr && record->valid != 0; }
    static AnimGraph* GetGraph(const PerformanceRecord* record) {
        return record != nullptr ? record->graph : nullptr;
    }
};

namespace Entity {
// The entity's performance record, or null while it takes part in none.
const PerformanceRecord* GetPerformanceRecord(const WorldEntity* entity);
// The record (not owned; null: none) the entity takes part in.
void SetPerformanceRecord(const WorldEntity* entity, const PerformanceRecord* record);
void ResetPerformanceRecords();
}  // namespace Entity
