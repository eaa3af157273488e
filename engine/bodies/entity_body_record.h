#pragma once

// The engine's body record of an entity (its physical body, when it has one): a value the game
// sets on it, the mode it is driven in, and the end call that lets the body go limp when its
// entity's life ends. Records are kept per entity; the stand-in counts the end calls each took.

#include <cstdint>

class WorldEntity;

struct EntityBodyRecord {
    float value = 0.0f;
    uint32_t ends = 0;
    int32_t mode = 0;
    float modeBlend = 0.0f;  // the time the body takes to reach its mode

    static void SetMode(EntityBodyRecord* record, int32_t mode, float blend) {
        record->mode = mode;
        record->modeBlend = blend;
    }
};

namespace EntityBodyRecords {
// The entity's record (not owned), or null.
EntityBodyRecord* Find(const WorldEntity* entity);
// Gives the entity the record (null takes it away); false when every place is taken.
bool Set(const WorldEntity* entity, EntityBodyRecord* record);
// The engine's end call on the entity: its record, when it has one, counts it.
void End(const WorldEntity* entity);
void Reset();
}  // namespace EntityBodyRecords
