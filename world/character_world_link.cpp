// The world entity manager's answers to what characters ask of the world, registered
// before main.

#include "character/class/character_world_hooks.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

// Like the other hooks here, looks the manager up at each call and does nothing while there is
// none.
void RemoveFromWorld(WorldEntity* entity) {
    if (WorldEntityManager* manager = GetWorldEntityManager())
        WorldEntityManager::RemoveEntity(manager, entity);
}

void ReleaseSharedEntry(SharedWorldEntry* entry) {
    if (WorldEntityManager* manager = GetWorldEntityManager())
        WorldEntityManager::ReleaseSharedEntry(manager, entry);
}

// Goes to the manager's AcquireSlotRef, not to its method of the same name as this hook; null
// without a manager.
SharedWorldEntry* AcquireSharedEntry(const EntityHandle& owner, uint8_t tag) {
    WorldEntityManager* manager = GetWorldEntityManager();
    return manager != nullptr ? WorldEntityManager::AcquireSlotRef(manager, owner, tag) : nullptr;
}

// Takes a further reference on an entry the caller already has, through the manager's
// AcquireSharedEntry.
void AddSharedReference(SharedWorldEntry* entry, const EntityHandle& owner) {
    if (WorldEntityManager* manager = GetWorldEntityManager())
        WorldEntityManager::AcquireSharedEntry(manager, entry, owner);
}

int32_t GatherHandles(EntityHandle* out, int32_t maximum) {
    WorldEntityManager* manager = GetWorldEntityManager();
    // The visitor stores a handle before it compares the count, so a maximum of 0 must be turned
    // away here or one handle would be written past the end.
    if (manager == nullptr || maximum <= 0) return 0;
    int32_t count = 0;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                   [&](WorldEntity* entity) {
                       out[count++] = entity->GetHandle();
                       // False once the array is full: with a maximum of 2 the second handle makes
                       // count 2, and 2 < 2 ends the walk.
                       return count < maximum;
                   });
    return count;
}

void StoreInteractionRecord(const EntityHandle& owner, const InteractionRecord& record) {
    if (WorldEntityManager* manager = GetWorldEntityManager())
        WorldEntityManager::StoreInteractionRecord(manager, owner, record);
}

// Fills interaction records, though the manager's method speaks of handles; 0 without a manager.
int32_t GatherInteractionRecords(InteractionRecord* out, int32_t maximum, const EntityHandle& owner,
                                 uint8_t team) {
    WorldEntityManager* manager = GetWorldEntityManager();
    return manager != nullptr ? WorldEntityManager::GatherEntityHandles(manager, out, maximum, owner, team)
                              : 0;
}

// The visitor's own answer is passed on to the walk, which is also given the world lock.
void VisitLiveEntities(bool (*visit)(WorldEntity* entity, void* context), void* context) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                   [&](WorldEntity* entity) { return visit(entity, context); });
}

// Initialising this constant performs the registration. The hooks are given by position, so their
// order must match the fields of the hooks record.
[[maybe_unused]] const bool g_registered = SetCharacterWorldHooks(
    {&RemoveFromWorld, &ReleaseSharedEntry, &AcquireSharedEntry, &AddSharedReference, &GatherHandles,
     &StoreInteractionRecord, &GatherInteractionRecords, &VisitLiveEntities});

}  // namespace
