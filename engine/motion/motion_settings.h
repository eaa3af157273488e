#pragma once

// What an entity's type says of its motion: the movement settings naming the motion kind
// its type prefers, and the table of the motion modes it has (each with the clip that plays
// the change into it). Both are engine data the spawning code hands over; an entity without
// them has none.

#include <cstdint>

#include "engine/world/entity.h"

struct MovementSettings {
    uint64_t kind = 0;           // the motion kind's name hash; 0: none preferred
    float minimumRadius = 0.0f;  // the least arrival radius a travel of the entity takes
    float reach = 0.0f;          // how far toward a route target the entity's move may place a point
};

struct MotionModeTable {
    static constexpr int32_t kMaxModes = 6;
    uint64_t clips[kMaxModes] = {};
    uint8_t present[kMaxModes] = {};
    int32_t count = 0;  // the number of motion modes the entity has

    // Whether the table holds an entry for that mode index.
    static bool HasEntry(const MotionModeTable* table, int32_t mode) {
        return table != nullptr && mode >= 0 && mode < table->count && mode < kMaxModes &&
               table->present[mode] != 0;
    }
};

namespace Entity {

// The records stay the caller's; null forgets them.
void SetMovementSettings(const WorldEntity* entity, const MovementSettings* settings);
const MovementSettings* GetMovementSettings(const WorldEntity* entity);
void SetMotionModeTable(const WorldEntity* entity, const MotionModeTable* table);
const MotionModeTable* GetMotionModeTable(const WorldEntity* entity);
// The entity's number of motion modes, 0 without a table.
int32_t GetMotionModeCount(const WorldEntity* entity);

}  // namespace Entity
