#include "options/frame_state.h"
#include "world/world_entity_manager.h"

void WorldEntityManager::UpdateInteractionRequests(WorldEntityManager* m) {
    m->interactionRequests.count = 0;
    const FrameState* clock = GetFrameState();
    if (m->entityPool.inUse == 0 || clock == nullptr || clock->timeScale == 0.0f) return;
    // Candidates are gathered from the characters' pending point lists; none are built here
    // until the characters keep point lists.
}
