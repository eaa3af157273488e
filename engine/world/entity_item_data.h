#pragma once

// The item data the engine keeps for an entity that acts as an item user: the source record it
// was made from (whose feature byte says whether the item opens the feature) and the definition
// key of the item's task controller. Records are kept per entity and not owned here.

#include <cstdint>

class WorldEntity;

struct EntityItemSource {
    uint8_t featureByte = 0;
};

struct EntityItemData {
    const EntityItemSource* source = nullptr;
    uint64_t taskDefinitionKey = 0;
};

namespace Entity {
// The entity's item data, or null.
EntityItemData* GetItemData(const WorldEntity* entity);
// Gives the entity the record (null takes it away); false when every place is taken.
bool SetItemData(const WorldEntity* entity, EntityItemData* data);
void ResetItemData();
}  // namespace Entity
