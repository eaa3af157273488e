#pragma once

// The class an entity was built as, by its type hash, and the class test by hash.

#include <cstdint>

class WorldEntity;

// The type hash of the entity's own class; 0 for null or an entity of no registered class.
uint64_t GetEntityTypeHash(const WorldEntity* entity);
// Whether the entity is of the class registered under the hash, or derives from it.
bool IsEntityOfType(const WorldEntity* entity, uint64_t typeHash);
