#pragma once

// What an entity's data says of it beyond its class: the id of the record it carries under a
// key, and whether others may mount it. Spawning code and tests set them; users only read.

#include <cstdint>

class WorldEntity;

namespace Entity {

// The id of the entity's record under the key; 0 when it has none (also for a null entity).
uint64_t GetKeyedRecordId(const WorldEntity* entity, uint64_t key);
// Files the id (0 removes the record); false for a null entity or a full table.
bool SetKeyedRecordId(const WorldEntity* entity, uint64_t key, uint64_t id);
bool IsMountable(const WorldEntity* entity);
// False for a null entity or a full table.
bool SetMountable(const WorldEntity* entity, bool mountable);
// Forgets every record and mount mark.
void ResetKeyedRecords();

}  // namespace Entity
