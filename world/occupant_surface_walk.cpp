// An occupant looking for a surface point with no surface of its own walks the world's
// entities for one that lends it, under the world lock taken shared.

#include "engine/sync/sync.h"
#include "entities/types/occupant_component.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

// Unmanaged and awake entities (filter 3); the first live one the match accepts.
const WorldEntity* WalkForSurfaceOwner(bool (*match)(const WorldEntity*, uint64_t), uint64_t key) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr || match == nullptr) return nullptr;
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Unmanaged | EntityFilter::Awake);
    while (!it.AtEnd()) {
        EntityHandle handle = *EntityPoolIterator::Deref(&it);
        const WorldEntity* entity = handle.ResolveAndTouch();
        if (entity != nullptr && !entity->IsInactive() && match(entity, key)) return entity;
        EntityPoolIterator::NextSetBit(&it);
        EntityPoolIterator::SkipFiltered(&it);
    }
    return nullptr;
}

const bool kSurfaceOwnerWalk = [] {
    OccupantComponent::SetSurfaceOwnerWalk(&WalkForSurfaceOwner);
    return true;
}();

}  // namespace
