#include "world/world_entity_manager.h"

// The stream is rewritten each frame: the writer starts it empty and the reader rewinds it.
void WorldEntityManager::WriteStateStream(WorldEntityManager* m) {
    WorldStateStream::Clear(&m->frameStepScheduler);
}

void WorldEntityManager::ReadStateStream(WorldEntityManager* m) {
    m->frameStepScheduler.readPosition = 0;
}
