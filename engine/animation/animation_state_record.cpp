/*
 * Holds one shared map from entities to their animation state records, and hands each lookup,
 * change and reset straight to it.
 */
#include "engine/animation/animation_state_record.h"

#include "engine/world/entity_record_map.h"

namespace {

EntityRecordMap<AnimationStateRecord, 64> g_records;

}  // namespace

AnimationStateRecord* AnimationStateRecords::Find(const WorldEntity* entity) {
    return g_records.Find(entity);
}

bool AnimationStateRecords::Set(const WorldEntity* entity, AnimationStateRecord* record) {
    return g_records.Set(entity, record);
}

void AnimationStateRecords::Reset() {
    g_records.Reset();
}
