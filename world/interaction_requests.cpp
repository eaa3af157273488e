#include "options/frame_state.h"
#include "world/world_entity_manager.h"

// The list is rebuilt from nothing each frame; it stays empty while the pool is empty or the
// clock stands, and no character hands in requests of its own here.
void WorldEntityManager::UpdateInteractionRequests(WorldEntityManager* m) {
    m->interactionRequests.count = 0;
    const FrameState* clock = GetFrameState();
    if (m->entityPool.inUse == 0 || clock == nullptr || clock->timeScale == 0.0f) return;
}
