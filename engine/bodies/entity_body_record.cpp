/*
 * Forwards the body record calls to one shared map with 64 places, which stores pointers the
 * caller must keep valid while they are set.
 */
#include "engine/bodies/entity_body_record.h"

#include "engine/world/entity_record_map.h"

namespace {

// Lives end on the frame's workers.
EntityRecordMap<EntityBodyRecord, 64> g_records;

}  // namespace

EntityBodyRecord* EntityBodyRecords::Find(const WorldEntity* entity) {
    return g_records.Find(entity);
}

bool EntityBodyRecords::Set(const WorldEntity* entity, EntityBodyRecord* record) {
    return g_records.Set(entity, record);
}

void EntityBodyRecords::End(const WorldEntity* entity) {
    g_records.Update(entity, [](EntityBodyRecord* record) { ++record->ends; });
}

void EntityBodyRecords::Reset() {
    g_records.Reset();
}
