/*
 * Rebuilds one process-wide list of entity handles on each call and counts the calls.
 */
#include "targeting/target_requests.h"

#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

TargetRequestRecord g_record = {};

// Appends at gatheredCount, so the caller resets it first. Handles that no longer resolve are
// passed over and use up no room; the shared lock is held until the function returns.
void GatherHandles(TargetRequestRecord* record, WorldEntityManager* manager) {
    ScopedSharedLock lock(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    for (; !it.AtEnd() && record->gatheredCount < TargetRequestRecord::kGatherCapacity;
         EntityPoolIterator::Advance(&it)) {
        if (WorldEntity* entity = EntityPoolIterator::Deref(&it)->Resolve()) {
            record->gathered[record->gatheredCount++] = entity->GetHandle();
        }
    }
}

}  // namespace

TargetRequestRecord* GetTargetRequestRecord() {
    return &g_record;
}

void ExpireTargetRequests(TargetRequestRecord* record) {
    // Reset even when there is no manager, so the list is then empty and not left over from the
    // previous step.
    record->gatheredCount = 0;
    if (WorldEntityManager* manager = GetWorldEntityManager()) GatherHandles(record, manager);
    record->steps++;
}
