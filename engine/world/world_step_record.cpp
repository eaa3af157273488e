/*
 * Freshness rests on two fields, and the taken bit outranks the frame: a reset clears the bit
 * alone, so even a record still stamped with the asked frame counts as stale.
 */
#include "engine/world/world_step_record.h"

bool WorldStepRecord::NeedsRefresh(const WorldStepRecord* record, uint64_t frame, int32_t /*mode*/) {
    return record->taken == 0 || record->frame != frame;
}

void WorldStepRecord::Reset(WorldStepRecord* record) {
    record->taken = 0;
}

WorldStepRecord WorldStepRecord::MakeDefault(uint64_t frame) {
    WorldStepRecord record;
    Transform::InitIdentity(&record.transform);
    record.frame = frame;
    record.taken = 1;
    return record;
}

void WorldStepRecord::Copy(WorldStepRecord* destination, const WorldStepRecord& source) {
    destination->transform = source.transform;
    destination->frame = source.frame;
    destination->taken = source.taken;
}
