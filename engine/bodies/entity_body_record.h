#pragma once

// The engine's body record of an entity (its physical body, when it has one): a value the game
// sets on it and the end call that lets the body go limp when its entity's life ends. Records
// are kept per entity; the stand-in counts the end calls each took.

#include <cstdint>

class WorldEntity;

struct EntityBodyRecord {
    float value = 0.0f;
    uint32_t ends = 0;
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
