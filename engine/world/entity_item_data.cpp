/*
 * Forwards to one EntityRecordMap that ties an entity to its item record; the records are
 * borrowed, so they must outlive their registration.
 */
#include "engine/world/entity_item_data.h"

#include "engine/world/entity_record_map.h"

namespace {

// Asked from the frame's workers.
EntityRecordMap<EntityItemData, 64> g_records;

}  // namespace

EntityItemData* Entity::GetItemData(const WorldEntity* entity) {
    return g_records.Find(entity);
}

bool Entity::SetItemData(const WorldEntity* entity, EntityItemData* data) {
    return g_records.Set(entity, data);
}

void Entity::ResetItemData() {
    g_records.Reset();
}
