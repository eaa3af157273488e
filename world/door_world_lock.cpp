// The doors walk the world's entities under the world lock, taken shared.

#include "engine/sync/sync.h"
#include "entities/types/door/door_hooks.h"
#include "world/world_entity_manager.h"

namespace {

// Without a manager there is no world lock and nothing to guard.
void LockShared() {
    if (WorldEntityManager* manager = GetWorldEntityManager()) Lock::Lock(&manager->worldLock);
}

void UnlockShared() {
    if (WorldEntityManager* manager = GetWorldEntityManager()) Lock::Unlock(&manager->worldLock);
}

const bool kWorldLockDoorHooks = RegisterWorldLockDoorHooks(&LockShared, &UnlockShared);

}  // namespace
